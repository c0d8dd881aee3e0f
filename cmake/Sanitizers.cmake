# ZEL_SANITIZE=address,undefined (or thread) instruments every target, JUCE included.
set(ZEL_SANITIZE "" CACHE STRING "Comma-separated -fsanitize= list, empty for none")
if(ZEL_SANITIZE)
    add_compile_options(-fsanitize=${ZEL_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=${ZEL_SANITIZE})
endif()

# The fuzz targets' coverage instrumentation, in every target so that libFuzzer sees JUCE too.
if(ZEL_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
