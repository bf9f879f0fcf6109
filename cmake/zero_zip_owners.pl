#!/usr/bin/perl
# zero_zip_owners.pl ZIP: sets to 0 the owner's uid and gid that the zip's
# Info-ZIP Unix extra fields (0x7875, "ux") record for each entry, in the
# local headers and in the central directory, so that the zip is the same
# bytes whoever builds it. Only those fields change: the CRCs cover the
# entries' data, not their extra fields.
use strict;
use warnings;

my $path = shift or die "usage: zero_zip_owners.pl ZIP\n";
open(my $file, '+<:raw', $path) or die "$path: $!\n";
local $/;
my $zip = <$file>;

# Zeroes the uid and gid of every ux field among the extra fields at offset.
sub zero_owners {
    my ($at, $length) = @_;
    my $end = $at + $length;
    while ($at + 4 <= $end) {
        my ($id, $size) = unpack('vv', substr($zip, $at, 4));
        if ($id == 0x7875 && $size >= 3) {
            my $field = $at + 4;
            my $uid_size = unpack('C', substr($zip, $field + 1, 1));
            my $gid_size = unpack('C', substr($zip, $field + 2 + $uid_size, 1));
            substr($zip, $field + 2, $uid_size) = "\0" x $uid_size;
            substr($zip, $field + 3 + $uid_size, $gid_size) = "\0" x $gid_size;
        }
        $at += 4 + $size;
    }
}

my $eocd = rindex($zip, "PK\x05\x06");
die "$path: no end of central directory\n" if $eocd < 0;
my ($entries, $directory) = unpack('x10 v x4 V', substr($zip, $eocd, 22));
for (1 .. $entries) {
    die "$path: broken central directory\n" if substr($zip, $directory, 4) ne "PK\x01\x02";
    my ($name, $extra, $comment, $local) = unpack('x28 vvv x8 V', substr($zip, $directory, 46));
    zero_owners($directory + 46 + $name, $extra);
    die "$path: broken local header\n" if substr($zip, $local, 4) ne "PK\x03\x04";
    my ($local_name, $local_extra) = unpack('x26 vv', substr($zip, $local, 30));
    zero_owners($local + 30 + $local_name, $local_extra);
    $directory += 46 + $name + $extra + $comment;
}

seek($file, 0, 0) or die "$path: $!\n";
print $file $zip or die "$path: $!\n";
close($file) or die "$path: $!\n";
