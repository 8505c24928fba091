# The SSE2 level: the compiler options of its files, and what the processor
# must report for the code they make to run (CPUID register and bit), with
# the register states the system must save (XCR0). A level includes the
# ones before it: their options and requirements hold for it too.
set(level_options -msse2)
set(level_cpuid leaf1_edx:26)
set(level_saved_states 0)
