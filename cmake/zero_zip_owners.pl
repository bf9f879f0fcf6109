#!/usr/bin/perl
# zero_zip_owners.pl ZIP: sets to 0 the owner's uid and gid that the zip's
# Info-ZIP Unix extra fields (0x7875, "ux") record for each entry, in the
# local headers and in the central directory, so that the zip is the same
# bytes whoever builds it. Only those fields change: the CRCs cover the
# entries' data, not their extra fields.
use strict;
use warnings;
use FindBin;
use lib $FindBin::Bin;
use ZipEntries qw(for_each_extra_block for_each_field);

my $path = shift or die "usage: zero_zip_owners.pl ZIP\n";
open(my $file, '+<:raw', $path) or die "$path: $!\n";
local $/;
my $zip = <$file>;

for_each_extra_block(\$zip, sub {
    my (undef, undef, $at, $length) = @_;
    for_each_field(\$zip, $at, $length, sub {
        my ($id, $field, $size) = @_;
        return unless $id == 0x7875 && $size >= 3;
        my $uid_size = unpack('C', substr($zip, $field + 1, 1));
        my $gid_size = unpack('C', substr($zip, $field + 2 + $uid_size, 1));
        substr($zip, $field + 2, $uid_size) = "\0" x $uid_size;
        substr($zip, $field + 3 + $uid_size, $gid_size) = "\0" x $gid_size;
    });
});

seek($file, 0, 0) or die "$path: $!\n";
print $file $zip or die "$path: $!\n";
close($file) or die "$path: $!\n";
