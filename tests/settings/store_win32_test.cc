// The Windows back end writes real REG_DWORD values into the current user's
// registry.
#include <gtest/gtest.h>
#include <windows.h>

#include "settings/registry_settings.h"
#include "tests/support/scratch_store.h"

namespace {

// Reads the value back through the Windows API itself, not through the settings code. RRF_RT_ANY
// accepts every type, which leaves the judgement to the check on type. As an unsigned 32-bit
// number, -2 is 0xFFFFFFFE.
TEST(RegistryBackEndTest, AWriteStoresARegDwordUnderTheCurrentUser) {
  testing_support::ScratchStore store;
  ASSERT_TRUE(settings::WriteRegistryDword("Software\\Host", "LogSession", -2,
                                           settings::RootKey::kCurrentUser));
  DWORD type = REG_NONE;
  DWORD data = 0;
  DWORD size = sizeof data;
  ASSERT_EQ(RegGetValueA(HKEY_CURRENT_USER, store.AbsoluteKey("Software\\Host").c_str(),
                         "LogSession", RRF_RT_ANY, &type, &data, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(data, 0xFFFFFFFEu);
}

}  // namespace
