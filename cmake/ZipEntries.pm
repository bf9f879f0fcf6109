# ZipEntries: walks a zip's entries, in the central directory and in the
# local headers, and the extra fields of each, for the scripts that set and
# check what those fields say.
package ZipEntries;
use strict;
use warnings;
use Exporter 'import';
our @EXPORT_OK = qw(for_each_extra_block for_each_field);

# Calls visit->(where, name, offset, length) for the extra fields of every
# entry of the zip held in $$zip: where is 'central directory' or 'local header'.
sub for_each_extra_block {
    my ($zip, $visit) = @_;
    my $eocd = rindex($$zip, "PK\x05\x06");
    die "no end of central directory\n" if $eocd < 0;
    my ($entries, $directory) = unpack('x10 v x4 V', substr($$zip, $eocd, 22));
    for (1 .. $entries) {
        die "broken central directory\n" if substr($$zip, $directory, 4) ne "PK\x01\x02";
        my ($name_length, $extra, $comment, $local) = unpack('x28 vvv x8 V', substr($$zip, $directory, 46));
        my $name = substr($$zip, $directory + 46, $name_length);
        $visit->('central directory', $name, $directory + 46 + $name_length, $extra);
        die "broken local header\n" if substr($$zip, $local, 4) ne "PK\x03\x04";
        my ($local_name, $local_extra) = unpack('x26 vv', substr($$zip, $local, 30));
        $visit->('local header', $name, $local + 30 + $local_name, $local_extra);
        $directory += 46 + $name_length + $extra + $comment;
    }
    return $entries;
}

# Calls visit->(id, offset of its data, size) for each extra field of a block.
sub for_each_field {
    my ($zip, $at, $length, $visit) = @_;
    my $end = $at + $length;
    while ($at + 4 <= $end) {
        my ($id, $size) = unpack('vv', substr($$zip, $at, 4));
        $visit->($id, $at + 4, $size);
        $at += 4 + $size;
    }
}

1;
