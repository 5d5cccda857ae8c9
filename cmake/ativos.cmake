# Embeds a file as a byte array at build time; the file stays editable in the
# tree. zr_ativo(alvo nome arquivo) defines `std::string_view ativo_<nome>()`.
function(zr_ativo alvo nome arquivo)
  set(saida ${CMAKE_BINARY_DIR}/ativos/${nome}.cpp)
  add_custom_command(
    OUTPUT ${saida}
    COMMAND ${CMAKE_COMMAND} -DENTRADA=${arquivo} -DSAIDA=${saida} -DNOME=${nome}
            -P ${CMAKE_SOURCE_DIR}/cmake/embutir.cmake
    DEPENDS ${arquivo} ${CMAKE_SOURCE_DIR}/cmake/embutir.cmake
    COMMENT "Embutindo ${nome}")
  target_sources(${alvo} PRIVATE ${saida})
endfunction()
