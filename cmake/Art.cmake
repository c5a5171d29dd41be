# Pictures made from SVG drawings at build time: ui/art/MakeArt.py draws them through
# rsvg-convert into icons and premultiplied bitmap strips. Each strip is drawn for 100, 150 and
# 200 % (96, 144 and 192 DPI); a program's resource script names the three, and ui/Art.h loads
# the one for the density.
set(QUILLORA_ART_MAKER ${CMAKE_SOURCE_DIR}/ui/art/MakeArt.py)
# The kit's palette and the pictures both programs show.
set(QUILLORA_KIT_ART ${CMAKE_SOURCE_DIR}/ui/art)

# Absolute paths of Picture:Style pairs (paths without .svg and .css, relative to the calling
# folder), as MakeArt.py takes them.
function(quillora_art_sources out)
  set(args)
  foreach(item IN LISTS ARGN)
    string(REPLACE ":" ";" parts ${item})
    list(GET parts 0 picture)
    list(GET parts 1 style)
    get_filename_component(picture ${picture}.svg ABSOLUTE)
    get_filename_component(style ${style}.css ABSOLUTE)
    list(APPEND args ${picture} ${style})
  endforeach()
  set(${out} ${args} PARENT_SCOPE)
endfunction()

# quillora_art_strip(FILES NAME SIZE Picture:Style ...): NAME.bmp, one row of SIZE x SIZE images,
# each the drawing in the stylesheet's colours, and the same strip drawn for 150 % and 200 %,
# NAME-150.bmp and NAME-200.bmp, in the calling folder's build folder; appended to the list FILES.
function(quillora_art_strip files name size)
  find_program(RSVG_CONVERT rsvg-convert REQUIRED)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  quillora_art_sources(args ${ARGN})
  set(deps ${QUILLORA_ART_MAKER} ${args})
  list(REMOVE_DUPLICATES deps)
  set(outs)
  foreach(percent 100 150 200)
    math(EXPR side "${size} * ${percent} / 100")
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${name}-${percent}.bmp)
    if(percent EQUAL 100)
      set(out ${CMAKE_CURRENT_BINARY_DIR}/${name}.bmp)
    endif()
    add_custom_command(OUTPUT ${out}
      COMMAND ${Python3_EXECUTABLE} ${QUILLORA_ART_MAKER} strip ${out} ${side} ${args}
      DEPENDS ${deps} VERBATIM)
    list(APPEND outs ${out})
  endforeach()
  set(${files} ${${files}} ${outs} PARENT_SCOPE)
endfunction()

# quillora_art_target(TARGET FILES...): the target that makes the files, which
# quillora_link_art() links.
function(quillora_art_target target)
  add_custom_target(${target} ALL DEPENDS ${ARGN})
  set_target_properties(${target} PROPERTIES ART_FILES "${ARGN}")
endfunction()

# quillora_link_art(TARGET RC_FILE ART_TARGET): TARGET's resource script RC_FILE names the
# pictures ART_TARGET makes; it finds them and is compiled again when one of them changes.
function(quillora_link_art target rc art)
  get_target_property(made ${art} BINARY_DIR)
  get_target_property(files ${art} ART_FILES)
  target_include_directories(${target} PRIVATE ${made})
  add_dependencies(${target} ${art})
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${files})
endfunction()
