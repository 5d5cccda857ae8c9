// The component readings: each fills its part of the computer record from
// WMI (or a Windows tool) and never stops the collection. A failed query
// either adds a "Não li ..." warning to the record or leaves its fields as
// they were, reading by reading; the collection driver runs them in its order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/erro.h"
#include "platform/plataforma.h"
#include "record/ficha.h"

/// Maker, model, machine name and the portable flag (by system type or
/// chassis); also the installed memory, until the modules are summed.
void lerComputador(Ficha& f, const Plataforma& p);

/// Windows edition (without "Microsoft "; Windows 11 named as such even where
/// Windows still says 10), version, build, architecture, install and boot times.
void lerWindows(Ficha& f, const Plataforma& p);

/// Processor name, cores and threads over all sockets, and the clock (the
/// one in the name wins when it is plausible).
void lerCPU(Ficha& f, const Plataforma& p);

/// Memory modules, total, type, format, lowest speed, sockets and the largest
/// memory the board takes. Uses the portable flag of lerComputador.
void lerMemoria(Ficha& f, const Plataforma& p);

/// Motherboard maker and product, BIOS version, maker, serial and date.
void lerPlaca(Ficha& f, const Plataforma& p);

/// Video adapters; the basic, remote and virtual ones are left out unless
/// they are the only adapter.
void lerVideo(Ficha& f, const Plataforma& p);

/// The first battery with its capacities, wear and cycles; none leaves
/// `Bateria` empty.
void lerBateria(Ficha& f, const Plataforma& p);

/// Processor and motherboard sensors when they were opened for the run
/// (see ler_sensores.h), and the ACPI thermal zones.
void lerTemperaturas(Ficha& f, const Plataforma& p);

/// Antivirus products registered with the Security Center.
void lerAntivirus(Ficha& f, const Plataforma& p);

/// Names of the physical Wi-Fi adapters.
void lerWiFi(Ficha& f, const Plataforma& p);

/// Devices with a Device Manager problem, except those disabled by the user
/// or not connected.
void lerDispositivos(Ficha& f, const Plataforma& p);

/// The TRIM setting as fsutil reports it.
void lerTRIM(Ficha& f, const Plataforma& p);

/// The technician's text for a Device Manager problem code.
std::string problemaDispositivo(int64_t codigo);

/// TRIM from the output of "fsutil behavior query DisableDeleteNotify":
/// 1 on, 0 off, -1 not known. The NTFS line decides when there is one.
int64_t interpretarTRIM(std::string_view saida, const std::optional<Erro>& erro);

/// The memory generation of an SMBIOS or WMI memory type code; empty when
/// the code names none.
std::string tipoDeMemoria(int64_t codigo);
