# Script mode: writes INPUT as a C++ byte array named NAME (with NAME##Size) in namespace NAMESPACE
# into OUTPUT. The declarations live in the matching hand-written header HEADER.
#   cmake -DINPUT=... -DOUTPUT=... -DNAME=... -DNAMESPACE=... -DHEADER=... -P EmbedFile.cmake

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")

string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 row)
string(REGEX REPLACE "(${row})" "\\1\n" bytes "${bytes}")

file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT}; do not edit.
#include \"${HEADER}\"

namespace ${NAMESPACE}
{
static const unsigned char ${NAME}Data[] = {
${bytes}0x00 };

const char* const ${NAME} = reinterpret_cast<const char*> (${NAME}Data);
const int ${NAME}Size = ${size};
} // namespace ${NAMESPACE}
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
