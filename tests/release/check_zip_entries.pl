#!/usr/bin/perl
# check_zip_entries.pl ZIP EPOCH: every entry of the zip, in its local header
# and in the central directory, carries an Info-ZIP Unix field (0x7875, "ux")
# of version 1 whose uid and gid are 4 bytes each, as written, and 0, and an
# extended timestamp (0x5455, "UT") whose modification time is EPOCH. Says
# what differs and exits 1 otherwise.
use strict;
use warnings;
use FindBin;
use lib "$FindBin::Bin/../../cmake";
use ZipEntries qw(for_each_extra_block for_each_field);

my ($path, $epoch) = @ARGV;
die "usage: check_zip_entries.pl ZIP EPOCH\n" unless defined $epoch;
open(my $file, '<:raw', $path) or die "$path: $!\n";
local $/;
my $zip = <$file>;
my @faults;

my $entries = for_each_extra_block(\$zip, sub {
    my ($where, $name, $at, $length) = @_;
    my ($owners, $time) = (0, 0);
    for_each_field(\$zip, $at, $length, sub {
        my ($id, $at, $size) = @_;
        my $field = substr($zip, $at, $size);
        if ($id == 0x7875) {
            my ($version, $uid_size, $uid, $gid_size, $gid) = unpack('C C V C V', $field);
            if ($size != 11 || $version != 1 || $uid_size != 4 || $gid_size != 4) {
                push @faults, "$name ($where): ux field of $size bytes, version $version, sizes $uid_size and $gid_size";
            } elsif ($uid != 0 || $gid != 0) {
                push @faults, "$name ($where): uid $uid, gid $gid";
            }
            $owners = 1;
        } elsif ($id == 0x5455) {
            my ($flags, $mtime) = unpack('C V', $field);
            push @faults, "$name ($where): modified at $mtime, not $epoch" if ($flags & 1) && $mtime != $epoch;
            $time = 1;
        }
    });
    push @faults, "$name ($where): no ux field" unless $owners;
    push @faults, "$name ($where): no UT field" unless $time;
});
if (@faults) {
    print "$path:\n", map { "  $_\n" } @faults;
    exit 1;
}
print "$path: $entries entries, each owned by uid 0 and gid 0 and modified at $epoch\n";
