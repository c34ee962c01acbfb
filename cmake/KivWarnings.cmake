# Warnings for the project's own targets (not for Qt's or GoogleTest's headers,
# which come in as system includes).
function(kiv_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
endfunction()
