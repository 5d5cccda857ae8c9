#include "reading/ler_sensores.h"

#include <mutex>
#include <utility>

namespace {

struct Vagas {
  std::mutex mu;
  std::shared_ptr<SensorDoProcessador> processador;
  std::shared_ptr<SensoresDaPlaca> placa;
};

Vagas& vagas() {
  static Vagas v;
  return v;
}

}  // namespace

void definirSensorDoProcessador(std::shared_ptr<SensorDoProcessador> sensor) {
  std::shared_ptr<SensorDoProcessador> antigo;
  {
    std::lock_guard trava(vagas().mu);
    antigo = std::exchange(vagas().processador, std::move(sensor));
  }
  // The old sensor is let go outside the lock: closing it may take a while.
}

std::shared_ptr<SensorDoProcessador> sensorDoProcessador() {
  std::lock_guard trava(vagas().mu);
  return vagas().processador;
}

void definirSensoresDaPlaca(std::shared_ptr<SensoresDaPlaca> sensores) {
  std::shared_ptr<SensoresDaPlaca> antigos;
  {
    std::lock_guard trava(vagas().mu);
    antigos = std::exchange(vagas().placa, std::move(sensores));
  }
}

std::shared_ptr<SensoresDaPlaca> sensoresDaPlaca() {
  std::lock_guard trava(vagas().mu);
  return vagas().placa;
}
