# The stub program's last byte is its mode marker once copied into a saver: 1 means "play". The
# shipped stub must therefore never end in 1, whatever the linker leaves at its end.
#
# quillora_stub_image(TARGET): after every link of TARGET, append a zero byte when its file ends
# in 1, and register a test that checks the built file.
set(QUILLORA_STUB_IMAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/StubImageCheck.cmake)

function(quillora_stub_image target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DSTUB_FILE=$<TARGET_FILE:${target}> -DMODE=fix -P ${QUILLORA_STUB_IMAGE_SCRIPT}
    VERBATIM)
  add_test(NAME ${QUILLORA_TEST_PREFIX}${target}_stub_image
    COMMAND ${CMAKE_COMMAND} -DSTUB_FILE=$<TARGET_FILE:${target}> -DMODE=check -P ${QUILLORA_STUB_IMAGE_SCRIPT})
endfunction()

# The rule itself, on small files made by the test.
add_test(NAME ${QUILLORA_TEST_PREFIX}stub_image_rule
  COMMAND ${CMAKE_COMMAND} -DWORK_DIR=${CMAKE_BINARY_DIR}/stub_image_rule -DSCRIPT=${QUILLORA_STUB_IMAGE_SCRIPT}
          -P ${CMAKE_CURRENT_LIST_DIR}/StubImageTest.cmake)
