# Build-time settings of the installation.
set(ZEL_SYSTEM_FOLDER "/opt/Calvenor/Zel MIRVANE" CACHE PATH
    "System folder the installer's files go to (stands for /Library/Application Support/...)")
option(ZEL_BUILD_BENCHMARKS "Build the Google Benchmark programs in bench/" ON)
