#!/usr/bin/perl
# check_zip_entries.pl ZIP EPOCH: every entry of the zip, in its local header
# and in the central directory, carries an Info-ZIP Unix field (0x7875, "ux")
# of version 1 whose uid and gid are 4 bytes each, as written, and 0, and an
# extended timestamp (0x5455, "UT") whose modification time is EPOCH. Says
# what differs and exits 1 otherwise.
use strict;
use warnings;

my ($path, $epoch) = @ARGV;
die "usage: check_zip_entries.pl ZIP EPOCH\n" unless defined $epoch;
open(my $file, '<:raw', $path) or die "$path: $!\n";
local $/;
my $zip = <$file>;
my @faults;

# The ux and UT fields of the entry named name, among the extra fields at offset.
sub check_fields {
    my ($where, $name, $at, $length) = @_;
    my $end = $at + $length;
    my ($owners, $time) = (0, 0);
    while ($at + 4 <= $end) {
        my ($id, $size) = unpack('vv', substr($zip, $at, 4));
        my $field = substr($zip, $at + 4, $size);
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
        $at += 4 + $size;
    }
    push @faults, "$name ($where): no ux field" unless $owners;
    push @faults, "$name ($where): no UT field" unless $time;
}

my $eocd = rindex($zip, "PK\x05\x06");
die "$path: no end of central directory\n" if $eocd < 0;
my ($entries, $directory) = unpack('x10 v x4 V', substr($zip, $eocd, 22));
for (1 .. $entries) {
    die "$path: broken central directory\n" if substr($zip, $directory, 4) ne "PK\x01\x02";
    my ($name_length, $extra, $comment, $local) = unpack('x28 vvv x8 V', substr($zip, $directory, 46));
    my $name = substr($zip, $directory + 46, $name_length);
    check_fields('central directory', $name, $directory + 46 + $name_length, $extra);
    die "$path: broken local header\n" if substr($zip, $local, 4) ne "PK\x03\x04";
    my ($local_name, $local_extra) = unpack('x26 vv', substr($zip, $local, 30));
    check_fields('local header', $name, $local + 30 + $local_name, $local_extra);
    $directory += 46 + $name_length + $extra + $comment;
}
if (@faults) {
    print "$path:\n", map { "  $_\n" } @faults;
    exit 1;
}
print "$path: $entries entries, each owned by uid 0 and gid 0 and modified at $epoch\n";
