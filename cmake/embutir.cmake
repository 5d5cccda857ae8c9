# cmake -DENTRADA=file -DSAIDA=out.cpp -DNOME=name -P embutir.cmake
file(READ ${ENTRADA} hex HEX)
string(LENGTH "${hex}" n)
math(EXPR tamanho "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${SAIDA} "// Generated from ${ENTRADA}; do not edit.\n#include <cstddef>\n#include <string_view>\n"
  "static const unsigned char dados_${NOME}[] = {\n${bytes}0x00};\n"
  "std::string_view ativo_${NOME}() { return {reinterpret_cast<const char*>(dados_${NOME}), ${tamanho}}; }\n")
