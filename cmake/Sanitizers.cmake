# ZEL_SANITIZE=address,undefined (or thread) instruments every target, JUCE included.
set(ZEL_SANITIZE "" CACHE STRING "Comma-separated -fsanitize= list, empty for none")
if(ZEL_SANITIZE)
    add_compile_options(-fsanitize=${ZEL_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=${ZEL_SANITIZE})
endif()
