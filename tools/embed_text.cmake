# Writes a C++ header that holds the bytes of a file as a std::string_view constant, so that a
# text kept in a file of its own (a script, say) is compiled into the program unchanged.
#
#   cmake -DINPUT=<file> -DOUTPUT=<header> -DNAMESPACE=<ns> -DNAME=<constant> -P embed_text.cmake
cmake_minimum_required(VERSION 3.25)
foreach(argument INPUT OUTPUT NAMESPACE NAME)
  if(NOT DEFINED ${argument})
    message(FATAL_ERROR "embed_text.cmake needs -D${argument}=...")
  endif()
endforeach()

file(READ ${INPUT} hex HEX)
file(SIZE ${INPUT} size)
# Sixteen bytes to a line, each as a character literal '\xNN'.
string(REPEAT "[0-9a-f]" 32 line_of_hex)
string(REGEX REPLACE "(${line_of_hex})" "\\1\n    " hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
get_filename_component(source_name ${INPUT} NAME)

file(CONFIGURE OUTPUT ${OUTPUT} @ONLY CONTENT [=[
// Generated at build time from @source_name@ by embed_text.cmake; edit that file instead.
#pragma once

#include <string_view>

namespace @NAMESPACE@ {

inline constexpr char @NAME@Bytes[@size@ + 1] = {
    @bytes@ '\0'};
inline constexpr std::string_view @NAME@{@NAME@Bytes, @size@};

}  // namespace @NAMESPACE@
]=])
