# Makes the "newer version" of the update test: the test program with a
# tail appended (executables load with trailing data), and its signed code
# (the development key, through the openssl tool).
#   cmake -DEXE=... -DCHAVE=... -DROTULO=... -DSAIDA=folder -P codigo_de_teste.cmake
file(MAKE_DIRECTORY ${SAIDA})
set(novo ${SAIDA}/novo.bin)
execute_process(COMMAND ${CMAKE_COMMAND} -E copy ${EXE} ${novo} RESULT_VARIABLE r)
if(r)
  message(FATAL_ERROR "não consegui copiar ${EXE}")
endif()
file(APPEND ${novo} "\nversao-nova-do-teste\n")
file(SHA256 ${novo} hash)
file(SIZE ${novo} tamanho)
set(carga "{\"v\":1,\"versao\":\"9.9.9\",\"arq\":\"amd64\",\"sha256\":\"${hash}\",\"tamanho\":${tamanho}}")

function(base64url arquivo saida)
  execute_process(COMMAND openssl base64 -A -in ${arquivo} OUTPUT_VARIABLE b RESULT_VARIABLE r)
  if(r)
    message(FATAL_ERROR "openssl base64 falhou")
  endif()
  string(STRIP "${b}" b)
  string(REPLACE "+" "-" b "${b}")
  string(REPLACE "/" "_" b "${b}")
  string(REPLACE "=" "" b "${b}")
  set(${saida} "${b}" PARENT_SCOPE)
endfunction()

file(WRITE ${SAIDA}/carga.json "${carga}")
base64url(${SAIDA}/carga.json parte2)
file(WRITE ${SAIDA}/assinado.txt "${ROTULO}${parte2}")
execute_process(COMMAND openssl pkeyutl -sign -inkey ${CHAVE} -rawin -in ${SAIDA}/assinado.txt -out ${SAIDA}/assinatura.bin
                RESULT_VARIABLE r ERROR_VARIABLE e)
if(r)
  message(FATAL_ERROR "openssl pkeyutl falhou: ${e}")
endif()
base64url(${SAIDA}/assinatura.bin parte3)
file(WRITE ${SAIDA}/codigo.txt "ZELKU1.${parte2}.${parte3}")
