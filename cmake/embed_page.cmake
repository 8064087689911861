# Turns the editor's page files into a C++ source, so the program needs nothing beside it.
#   cmake -DOUT=page.cpp -DDIR=kit/edit/page -DFILES=index.html,edit.css,edit.js -P embed_page.cmake
# index.html is served as "/", every other file under its own name.
set(body "")
set(table "")
set(n 0)
string(REPLACE "," ";" FILES "${FILES}")
foreach(name ${FILES})
  file(READ "${DIR}/${name}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "(..)" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND body "constexpr char k${n}[] = {${bytes} 0};\n")
  if(name STREQUAL "index.html")
    set(path "/")
  else()
    set(path "/${name}")
  endif()
  if(name MATCHES "\\.html$")
    set(type "text/html; charset=utf-8")
  elseif(name MATCHES "\\.css$")
    set(type "text/css; charset=utf-8")
  elseif(name MATCHES "\\.js$")
    set(type "text/javascript; charset=utf-8")
  else()
    set(type "application/octet-stream")
  endif()
  string(APPEND table "    {\"${path}\", \"${type}\", {k${n}, ${size}}},\n")
  math(EXPR n "${n} + 1")
endforeach()
file(WRITE "${OUT}.tmp" "// Made by cmake/embed_page.cmake from kit/edit/page/; not edited by hand.
#include \"kit/edit/page.h\"

namespace kit::edit {

namespace {

${body}
constexpr PageFile kFiles[] = {
${table}};

}  // namespace

std::span<const PageFile> page_files() {
  return kFiles;
}

}  // namespace kit::edit
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
