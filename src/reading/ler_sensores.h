// The temperature sensors that the sensor preparation opens once for the
// whole run, and that the temperature reading and the stress test use. Each
// slot is empty until a sensor is set (no driver, -sem-temperatura, the host
// build): the readings then skip that source.
//
// The slots are process-wide and thread-safe; a caller gets its own
// reference, so a sensor taken away by the temperature clean-up stays valid
// for a reading still holding it. Each sensor guards its hardware itself.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "record/resultados.h"

/// The processor's temperature sensor.
class SensorDoProcessador {
 public:
  virtual ~SensorDoProcessador() = default;
  /// One reading in °C; nothing when this reading failed.
  virtual std::optional<double> lerTemperatura() = 0;
};

/// The motherboard's sensor chips, read together.
class SensoresDaPlaca {
 public:
  virtual ~SensoresDaPlaca() = default;
  /// Names of the chips found, in the order they were found.
  virtual std::vector<std::string> nomesDosChips() = 0;
  /// Temperatures of every chip.
  virtual std::vector<LeituraPlaca> ler() = 0;
  /// Fan speeds of every chip.
  virtual std::vector<Ventoinha> lerVentoinhas() = 0;
};

/// Sets (or with nullptr empties) the processor sensor slot.
void definirSensorDoProcessador(std::shared_ptr<SensorDoProcessador> sensor);
std::shared_ptr<SensorDoProcessador> sensorDoProcessador();

/// Sets (or with nullptr empties) the motherboard sensor slot.
void definirSensoresDaPlaca(std::shared_ptr<SensoresDaPlaca> sensores);
std::shared_ptr<SensoresDaPlaca> sensoresDaPlaca();
