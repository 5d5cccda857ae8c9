// The text of a caught exception, for a warning or a crash report.
#pragma once

#include <exception>
#include <string>

// Its what(), or a plain phrase for anything thrown that is no std::exception.
// `e` must hold an exception.
inline std::string textoDaExcecao(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return x.what();
  } catch (...) {
    return "exceção desconhecida";
  }
}
