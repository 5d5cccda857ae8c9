#include "platform/windows/acesso_hardware_windows.h"

#include <gtest/gtest.h>

#include <future>

namespace {

using namespace std::chrono_literals;

TEST(AcessoHardwareWindows, AfinidadeDeUmProcessadorEVolta) {
  auto a = win::novoAcessoHardware();
  EXPECT_EQ(a, win::novoAcessoHardware());
  ASSERT_GE(a->processadoresLogicos(), 1);
  auto antes = a->fixarNoProcessador(0);
  ASSERT_TRUE(antes);
  EXPECT_NE(*antes, 0u);
  // The mask now in force is the one just set.
  auto agora = a->fixarNoProcessador(0);
  ASSERT_TRUE(agora);
  EXPECT_EQ(*agora, 1u);
  a->restaurarAfinidade(*antes);
  EXPECT_EQ(a->fixarNoProcessador(64), std::nullopt);
}

TEST(AcessoHardwareWindows, MutexDoBarramentoISAEntreThreads) {
  auto a = win::novoAcessoHardware();
  ASSERT_TRUE(a->pegarTravaISA(200ms));
  EXPECT_FALSE(std::async(std::launch::async, [&] { return a->pegarTravaISA(20ms); }).get());
  a->soltarTravaISA();
  EXPECT_TRUE(std::async(std::launch::async, [&] {
                bool ok = a->pegarTravaISA(200ms);
                if (ok) a->soltarTravaISA();
                return ok;
              }).get());
}

}  // namespace
