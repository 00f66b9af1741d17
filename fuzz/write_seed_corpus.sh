#!/usr/bin/env bash
# Writes the seed corpus of the matrix fuzzer, fuzz/corpus/: one short
# program of library operations a file, each aimed at one behaviour, in the
# input encoding of fuzz/matrix_fuzzer.cpp (an opcode byte, then the
# operation's operand bytes; see InputReader for the operand mappings). Both
# pools start as four zero matrices of 1 x 1, 2 x 2, 3 x 3 and 2 x 3.
#
# Usage: fuzz/write_seed_corpus.sh
set -euo pipefail
cd "$(dirname "$0")"

# Opcodes of the real pool; $(complex OP) is the same operation on the complex
# pool (an opcode byte with its high bit set and the same remainder mod 22).
construct=0 copy_construct=1 assign=2 move_assign=3 write=4 read=5 deep_copy=6 add=7
scale=8 product=9 transpose=10 symmetric=11 exchange_rows=12 pivot_merge=13 column=14
inverse=15 hessenberg=16 eigen=17 eigen22=18 get_p=19 rk4_step=20 print=21
complex() { echo $((128 + ($1 + 4) % 22)); }

# Operand bytes: element index i is byte i + 2, block offset o is byte o + 9;
# 0xff and 0xfe are INT_MIN and INT_MAX (UINT_MAX for an unsigned index).
# Values are entries of InputReader's table; 0xf8 .. 0xff as the first byte of
# dimensions give sizes whose element count does not fit.
v0=0 vminus0=1 v1=2 vminus1=3 v2=4 vhalf=5 vminus3=6 v10=7 vtenth=8 vtiny=9 vhuge=10
vdenormal=12 vinf=13 vnan=15
no_transform=4 no_input=4

rm -rf corpus
mkdir corpus

# seed NAME BYTE...: writes the bytes as corpus/NAME.
seed() {
    local name=$1
    shift
    local format=""
    for b in "$@"; do
        format+=$(printf '\\x%02x' "$b")
    done
    printf '%b' "$format" >"corpus/$name"
}

# set_real SLOT ROW COLUMN VALUE, set_complex SLOT ROW COLUMN RE IM: writes.
set_real() { echo "$write $1 $(($2 + 2)) $(($3 + 2)) $4"; }
set_complex() { echo "$(complex "$write") $1 $(($2 + 2)) $(($3 + 2)) $4 $5"; }

# shellcheck disable=SC2046  # the helpers' words are meant to split
{
seed zero-dimensions $construct 0 0 0 $construct 1 3 0 $construct 2 0 3 $print 0 $print 1 \
    $deep_copy 3 1 $product 0 1 2 $transpose 3 2 $inverse 3 0 $eigen 0 0 0 $hessenberg 2 2 0
seed beyond-element-count $construct 0 0xf8 $construct 1 0xfc $(complex $construct) 2 0xfb \
    $(complex $construct) 3 0xff $print 0
seed writes-seen-through-sharers $copy_construct 1 2 $(set_real 1 0 0 $v2) $read 2 2 2 \
    $deep_copy 3 2 $(set_real 3 0 0 $v10) $read 2 2 2 $read 3 2 2
seed assignment-and-self-assignment $assign 0 0 $assign 1 2 $assign 1 2 $assign 2 1 \
    $assign 3 3 $(set_real 2 1 1 $v1) $read 1 3 3
seed move-leaves-no-storage $move_assign 0 1 $print 1 $copy_construct 3 1 $assign 2 1 \
    $pivot_merge 1 0 3 9 9 $inverse 0 1 $deep_copy 2 1 $add 1 1 $scale 1 $v2 $read 1 2 2 \
    $move_assign 0 0 $move_assign 1 0
seed complex-sharing $(complex $copy_construct) 0 1 $(set_complex 0 1 0 $v1 $vminus3) \
    $(complex $read) 1 3 2 $(complex $deep_copy) 2 1 $(complex $assign) 1 3 $(complex $print) 2
seed element-access-borders $(set_real 2 2 2 $v1) $read 2 4 4 $read 2 1 2 $read 2 2 1 \
    $read 2 5 2 $read 2 2 5 $read 2 0xff 2 $read 2 2 0xfe $(set_real 3 1 3 $vnan) \
    $(set_real 3 1 2 $vminus0)
seed sums-in-place $(set_real 2 0 0 $v1) $(set_real 2 1 2 $vhalf) $add 2 2 $add 3 1 \
    $copy_construct 0 2 $add 2 0 $(set_real 1 1 1 $vinf) $add 1 1
seed scaling-shared $copy_construct 0 1 $(set_real 1 0 1 $vminus3) $scale 0 $v2 \
    $scale 1 $vminus0 $scale 0 $vnan $read 1 2 3
seed products $(set_real 3 0 0 $v1) $(set_real 3 1 2 $v2) $(set_real 2 0 0 $vminus1) \
    $(set_real 2 2 1 $vtenth) $product 0 3 2 $product 1 3 3 $product 1 2 2 $print 0
seed complex-product $(set_complex 1 0 0 $v1 $v2) $(set_complex 1 1 1 $v0 $v1) \
    $(complex $product) 0 1 1 $(complex $product) 2 3 1 $(complex $print) 0
seed transpose-and-symmetry $(set_real 3 0 2 $v10) $transpose 0 3 $symmetric 0 \
    $(set_real 2 0 1 $v2) $symmetric 2 $(set_real 2 1 0 $v2) $symmetric 2 \
    $(set_real 2 2 0 $vnan) $(set_real 2 0 2 $vnan) $symmetric 2 $symmetric 3
seed exchange-rows $(set_real 2 0 1 $v1) $(set_real 2 2 2 $v2) $exchange_rows 2 0 2 \
    $exchange_rows 2 1 1 $exchange_rows 2 0 3 $exchange_rows 2 0xff 0 \
    $(complex $exchange_rows) 3 0 1 $(complex $exchange_rows) 3 2 0
seed pivot-merge-offsets $(set_real 1 0 0 $v1) $(set_real 1 1 1 $v2) \
    $pivot_merge 2 1 0 10 10 $pivot_merge 2 1 0 11 11 $pivot_merge 2 1 0 8 9 \
    $pivot_merge 2 1 0 12 9 $pivot_merge 2 1 0 0xff 0xfe $read 0 3 3
seed pivot-merge-into-itself $(set_real 2 0 0 $v1) $(set_real 2 1 0 $v2) \
    $pivot_merge 2 2 3 9 10 $copy_construct 1 2 $pivot_merge 2 1 1 10 9 \
    $(complex $pivot_merge) 2 2 0 9 9
seed column-vector $(set_complex 3 0 2 $v1 $vminus1) $(complex $column) 0 3 2 \
    $(complex $column) 0 3 3 $(complex $column) 1 3 0xff $(complex $column) 1 2 0
seed inverse-real $(set_real 1 0 0 $v1) $(set_real 1 0 1 $v2) $(set_real 1 1 0 $vminus3) \
    $(set_real 1 1 1 $v10) $inverse 0 1 $inverse 0 2 $inverse 0 3 $construct 3 0 0 \
    $inverse 0 3 $product 2 1 0
seed inverse-row-exchange $(set_real 1 0 1 $v1) $(set_real 1 1 0 $v1) $inverse 0 1 \
    $(set_real 1 0 1 $v0) $inverse 0 1 $(set_real 0 0 0 $vnan) $inverse 3 0
seed inverse-complex $(set_complex 1 0 0 $v0 $v1) $(set_complex 1 0 1 $v1 $v0) \
    $(set_complex 1 1 0 $v2 $v0) $(set_complex 1 1 1 $v0 $vminus1) $(complex $inverse) 0 1 \
    $(complex $inverse) 2 2 $(complex $inverse) 3 3
seed hessenberg-transform $(set_real 2 0 0 $v1) $(set_real 2 1 0 $v2) $(set_real 2 2 0 $vminus3) \
    $(set_real 2 0 2 $vhalf) $(set_real 2 2 1 $v10) $construct 1 3 3 $(set_real 1 0 0 $v1) \
    $(set_real 1 1 1 $v1) $(set_real 1 2 2 $v1) $hessenberg 2 0 1 $hessenberg 2 3 $no_transform \
    $hessenberg 2 0 3 $hessenberg 3 0 $no_transform $hessenberg 2 2 2
seed hessenberg-symmetric $(set_real 2 0 1 $v2) $(set_real 2 1 0 $v2) $(set_real 2 0 2 $v1) \
    $(set_real 2 2 0 $v1) $(set_real 2 1 2 $vminus3) $(set_real 2 2 1 $vminus3) \
    $hessenberg 2 0 $no_transform $print 0
seed eigen-rotation $(set_real 1 0 1 $vminus1) $(set_real 1 1 0 $v1) $eigen 1 0 0 \
    $(complex $print) 0 $(complex $column) 1 0 2
seed eigen-three $(set_real 2 0 0 $v1) $(set_real 2 0 1 $v2) $(set_real 2 1 0 $vminus3) \
    $(set_real 2 1 2 $v1) $(set_real 2 2 1 $vhalf) $(set_real 2 2 2 $v2) $eigen 2 0 0 \
    $eigen 2 1 1
seed eigen-undefined-vectors $(set_real 2 0 0 $v1) $(set_real 2 1 1 $v2) $(set_real 2 2 2 $v10) \
    $eigen 2 0 0 $eigen 0 1 0 $eigen 3 1 0
seed eigen-no-deflation $(set_real 2 0 1 $v1) $(set_real 2 1 2 $v1) $(set_real 2 2 0 $v1) \
    $eigen 2 0 4 $eigen 2 0 5
seed eigen22-blocks $(set_real 1 0 1 $vminus1) $(set_real 1 1 0 $v2) $eigen22 1 2 2 \
    $eigen22 1 3 3 $eigen22 2 3 3 $eigen22 0 0xfe 2 $eigen22 1 1 2
seed riccati-scalar $construct 1 1 1 $construct 2 1 1 $(set_real 1 0 0 $v1) \
    $(set_real 2 0 0 $v1) $(set_real 0 0 0 $v1) $construct 3 1 1 $(set_real 3 0 0 $v1) \
    $get_p 0 1 2 3 0
seed riccati-singular-weight $construct 1 1 1 $construct 2 1 1 $(set_real 1 0 0 $v1) \
    $(set_real 2 0 0 $v1) $construct 3 1 1 $get_p 0 1 2 3 0 $get_p 0 1 2 1 3
seed riccati-two-states $construct 0 2 1 $(set_real 0 1 0 $v1) $(set_real 1 0 1 $v1) \
    $construct 2 2 2 $(set_real 2 0 0 $v1) \
    $(set_real 2 1 1 $v1) $construct 3 1 1 $(set_real 3 0 0 $vtenth) $get_p 1 0 2 3 2
seed rk4-step $construct 0 2 1 $(set_real 0 0 0 $v1) $construct 3 2 1 $(set_real 3 1 0 $vminus1) \
    $(set_real 1 0 1 $v1) $(set_real 1 1 0 $vminus3) $construct 2 1 1 $(set_real 2 0 0 $vhalf) \
    $rk4_step 1 3 0 0 2 $vtenth $rk4_step 1 3 0 2 $no_input $vtenth $rk4_step 1 3 2 2 0 $v1
seed text-output $(set_real 1 0 0 $vminus1) $(set_real 1 1 1 $vdenormal) $print 1 $print 3 \
    $(set_complex 3 0 0 $v1 $vminus1) $(complex $print) 3 $construct 0 2 0 $print 0 \
    $(complex $construct) 0 0 0 $(complex $print) 0 $(set_real 2 2 2 $vhuge) $print 2
seed raw-values $write 2 2 2 0xf0 0x7f 0xf0 0 0 0 0 0 1 $write 2 3 3 0xf0 0x80 0 0 0 0 0 0 1 \
    $read 2 2 2 $eigen 2 0 0xff $vtiny $hessenberg 2 0 $no_transform
}

echo "$(find corpus -type f | wc -l) seeds written to fuzz/corpus/"
