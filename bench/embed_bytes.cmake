# Writes a C++ source that holds the bytes of a file as a character array:
#
#   cmake -DINPUT=<file> -DOUTPUT=<source> -DNAME=<identifier> -P embed_bytes.cmake
#
# The source defines `extern char const NAME[]` and `extern std::size_t const
# NAME_size`, in namespace lqr::bench.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
# Sixteen bytes a line, each as a hexadecimal character literal.
string(REGEX REPLACE "(................................)" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE "${OUTPUT}.tmp"
    "// Generated from ${INPUT} by embed_bytes.cmake.\n"
    "#include <cstddef>\n"
    "namespace lqr::bench {\n"
    "extern char const ${NAME}[] = {\n${bytes}};\n"
    "extern std::size_t const ${NAME}_size = ${size};\n"
    "}  // namespace lqr::bench\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
