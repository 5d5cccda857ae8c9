// The system's performance counters (PDH) and the graphics kernel's adapter
// queries (the D3DKMT functions of gdi32), as thin as the calls themselves:
// the sensors decide what to read and how to judge it (sensors/medidor.h,
// sensors/gpu.h).
//
// On Windows both libraries are loaded at run time; a missing library or
// function reads as the facility being absent. On the host build the
// simulated computer's `contadores` section answers
// (testdata/computadores/README.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/erro.h"

/// A counter added to a query; meaningful only to that query.
using ContadorPDH = std::uintptr_t;

/// One open counter query. Used by one thread at a time.
class ConsultaPDH {
 public:
  virtual ~ConsultaPDH() = default;   // closes the query when still open

  /// Adds a counter by its English path; nothing when the system refuses it.
  virtual std::optional<ContadorPDH> adicionarIngles(const std::string& caminho) = 0;
  /// Adds a counter by a path in the system's own language; nothing when refused.
  virtual std::optional<ContadorPDH> adicionarLocalizado(const std::string& caminho) = 0;
  /// Collects every counter of the query once; false when the call fails.
  virtual bool coletar() = 0;
  /// The counter's current value formatted as a double. `semTeto` asks for
  /// values above 100 not to be cut to 100. Nothing when the call fails or
  /// the value's status is not valid.
  virtual std::optional<double> valor(ContadorPDH c, bool semTeto) = 0;
  /// The values of every instance of a wildcard counter, formatted as
  /// doubles: one call for the size (it must answer "more data"), one for
  /// the values. Instances whose status is not valid are left out. Nothing
  /// when either call fails.
  virtual std::optional<std::vector<double>> valores(ContadorPDH c) = 0;
  /// Closes the query; later calls fail. Idempotent.
  virtual void fechar() = 0;
};

/// Where a query of the adapter's performance data puts what.
inline constexpr uint32_t tipoDesempenhoAdaptador = 62;          // KMTQAITYPE_ADAPTERPERFDATA
inline constexpr std::size_t tamanhoDesempenhoAdaptador = 64;    // D3DKMT_ADAPTER_PERFDATA
inline constexpr std::size_t temperaturaDesempenhoAdaptador = 56; // 32-bit, tenths of °C
/// Bytes per adapter in the enumeration buffer (D3DKMT_ADAPTERINFO).
inline constexpr std::size_t tamanhoInfoAdaptador = 20;

class Contadores {
 public:
  virtual ~Contadores() = default;

  /// Opens a counter query. Error when the counter library or its
  /// open-query function is missing, or opening fails.
  virtual Resultado<std::unique_ptr<ConsultaPDH>> abrirConsulta() = 0;

  /// The graphics kernel's adapter-enumeration function exists.
  virtual bool temNucleoGrafico() = 0;
  /// Enumeration with no buffer: how many adapters there are; nothing when the call fails.
  virtual std::optional<uint32_t> contarAdaptadores() = 0;
  /// Enumeration into room for `n` adapters: the handles of those the
  /// system filled in; nothing when the call fails.
  virtual std::optional<std::vector<uint32_t>> listarAdaptadores(uint32_t n) = 0;
  /// An adapter query of `tipo` into a zeroed buffer of `tamanho` bytes;
  /// the buffer afterwards, or nothing when the query fails.
  virtual std::optional<std::vector<uint8_t>> consultarAdaptador(uint32_t adaptador, uint32_t tipo,
                                                                 std::size_t tamanho) = 0;
  virtual void fecharAdaptador(uint32_t adaptador) = 0;
};
