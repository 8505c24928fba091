# The AVX-512 level, beside AVX2: F (leaf 7 EBX bit 16), BW (30), VL (31),
# VBMI (leaf 7 ECX bit 1) and VBMI2 (6). The system must also save the
# opmask registers and the whole of ZMM0-31.
set(level_options -mavx512f -mavx512bw -mavx512vl -mavx512vbmi -mavx512vbmi2)
set(level_cpuid leaf7_ebx:16 leaf7_ebx:30 leaf7_ebx:31 leaf7_ecx:1 leaf7_ecx:6)
set(level_saved_states 0xE6)
