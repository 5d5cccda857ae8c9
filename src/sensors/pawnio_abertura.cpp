#include "sensors/pawnio_abertura.h"

#include "sensors/cpu.h"
#include "sensors/placa.h"

AberturaSensores aberturaDosSensores(std::shared_ptr<WMI> wmi, std::shared_ptr<AcessoHardware> hw) {
  AberturaSensores a;
  a.processador = [wmi, hw](const CarregadorModulo& carregar) -> Resultado<ProcessadorAberto> {
    auto s = abrirSensorCPU(carregar, wmi, hw);
    if (!s) return std::unexpected(s.error());
    std::shared_ptr<SensorCPU> sensor = *s;
    return ProcessadorAberto{sensor, [sensor] { sensor->fechar(); }};
  };
  a.placa = [hw](const CarregadorModulo& carregar, const std::string& fabricante) -> Resultado<PlacaAberta> {
    auto s = abrirSensoresPlaca(carregar, fabricante, hw);
    if (!s) return std::unexpected(s.error());
    std::shared_ptr<SensoresPlaca> sensores = *s;
    return PlacaAberta{sensores, [sensores] { sensores->fechar(); }};
  };
  return a;
}
