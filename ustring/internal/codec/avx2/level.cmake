# The AVX2 level, beside SSE2: -mavx2 lets the compiler use SSSE3 (leaf 1
# ECX bit 9), SSE4.1 (19), SSE4.2 (20) and AVX (28) as well, and the files
# also use BMI1 (leaf 7 EBX bit 3), BMI2 (8) and POPCNT (leaf 1 ECX 23).
# The system must save the XMM and YMM registers.
set(level_options -mavx2 -mbmi -mbmi2 -mpopcnt)
set(level_cpuid leaf1_ecx:9 leaf1_ecx:19 leaf1_ecx:20 leaf1_ecx:23 leaf1_ecx:28 leaf7_ebx:3
                leaf7_ebx:5 leaf7_ebx:8)
set(level_saved_states 0x6)
