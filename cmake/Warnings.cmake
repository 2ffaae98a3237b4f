option(ORVO_WARNINGS_AS_ERRORS "Treat warnings in the project's own code as errors" ON)

# Warnings for the project's own targets; JUCE's headers come in as system headers.
function(orvo_enable_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-align
        -Wunused -Wformat=2 -Wreorder
        -Wno-missing-field-initializers)
    if(ORVO_WARNINGS_AS_ERRORS)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
