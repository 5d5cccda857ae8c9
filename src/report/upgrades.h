// The services and parts the shop can offer, worked out from the computer
// record at the end of the evaluation: each says what to do, why, what the
// customer gains, which part to quote and how urgent it is. The report
// prints them as the price table; pure functions of the record.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "record/ficha.h"
#include "report/resultado.h"
#include "report/classificacao.h"

/// Every suggestion for the record, most urgent first (the order they are
/// made is kept among equal priorities), numbered "u1", "u2", ...
/// `piorDisco` is the worst status of the internal disks.
std::vector<Upgrade> sugerirUpgrades(const Ficha& f, const ClassificacaoCPU& cpu, const std::string& piorDisco);

/// The chipset, when a clearly stronger processor fits this desktop's
/// board; empty otherwise.
std::shared_ptr<InfoChipset> upgradeProcessador(const Ficha& f, const ClassificacaoCPU& cpu);

/// Size of a new SSD for this much used space: room for half as much again
/// with 5 % spare; "4 TB" past 2 TB.
std::string tamanhoSSD(double usadoGB);
/// The first usual SSD size more than 5 % above `gb`; "4 TB" past that.
std::string tamanhoAcima(double gb);
/// "DDR4 de notebook 2666 MHz": type, form and speed, as far as known.
std::string descMemoria(const MemoriaInfo& m);
