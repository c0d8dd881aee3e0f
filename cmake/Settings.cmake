# Build-time settings of the installation.
set(ZEL_SYSTEM_FOLDER "/opt/Calvenor/Zel MIRVANE" CACHE PATH
    "System folder the installer's files go to (stands for /Library/Application Support/...)")
option(ZEL_SYSTEM_FOLDER_FOR_TESTS
    "The system folder belongs to this build's tests, which may replace what it holds" OFF)
option(ZEL_BUILD_TESTS "Build the test programs in tests/ (they need GoogleTest)" ON)
option(ZEL_BUILD_BENCHMARKS "Build the Google Benchmark programs in bench/" ON)
option(ZEL_FUZZ "Build the libFuzzer targets in fuzz/ (clang, with ZEL_SANITIZE)" OFF)

# The system folder and the installed version the program checks, for its code.
string(REPLACE "\\" "\\\\" zel_system_folder_literal "${ZEL_SYSTEM_FOLDER}")
string(REPLACE "\"" "\\\"" zel_system_folder_literal "${zel_system_folder_literal}")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/include/generated/InstallationSettings.h @ONLY CONTENT
"#pragma once

// Generated from the CMake setting ZEL_SYSTEM_FOLDER and the project's version.
namespace generated::installation
{
inline constexpr const char* systemFolder = \"@zel_system_folder_literal@\";
inline constexpr const char* productVersion = \"@PROJECT_VERSION@\";
}
")

# A compiler cache, where the machine has one, for the repeated builds of the same sources.
find_program(ZEL_CCACHE ccache)
if(ZEL_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER ${ZEL_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${ZEL_CCACHE})
endif()

# The maker's web service: the host the new-version query asks over https, and the web site
# named in the "No connection" message. Reserved example names by default, so a build that
# is not configured for a real service asks nowhere and stays silently offline.
set(ZEL_WEB_SERVICE_HOST "service.calvenor.example" CACHE STRING "Host of the maker's web service")
set(ZEL_WEB_SITE_DOMAIN "calvenor.example" CACHE STRING "Web-site domain named in network messages")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/include/generated/WebServiceSettings.h @ONLY CONTENT
"#pragma once

// Generated from the CMake settings ZEL_WEB_SERVICE_HOST and ZEL_WEB_SITE_DOMAIN.
namespace generated::webservice
{
inline constexpr const char* host = \"@ZEL_WEB_SERVICE_HOST@\";
inline constexpr const char* siteDomain = \"@ZEL_WEB_SITE_DOMAIN@\";
}
")
