// The option table: every row's name finds its own option, and every setting that names an
// option through it (the portfolio's configurations, the -extended list) is in that option's
// range and takes effect.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/Solver.h"
#include "core/SolverOptions.h"
#include "parallel/Configurations.h"

using namespace Ostrel;

TEST(OptionTable, NamesAreDistinctAndFindTheirRow)
{
    std::set<std::string> names;
    for (int i = 0; i < kOptionCount; i++) {
        OptionId id = (OptionId)i;
        EXPECT_TRUE(names.insert(optionName(id)).second) << optionName(id);
        OptionId found;
        ASSERT_TRUE(findOption(optionName(id), found)) << optionName(id);
        EXPECT_EQ((int)found, i) << optionName(id);
        Solver s;
        double v = -1;
        ASSERT_TRUE(s.getOption(optionName(id), v));
        EXPECT_EQ(v, optionDefault(id)) << optionName(id) << ": a new solver does not start at the default";
        EXPECT_TRUE(optionAccepts(id, optionDefault(id))) << optionName(id) << ": default out of range";
    }
    OptionId found;
    EXPECT_FALSE(findOption("no-such-option", found));
}

// Applies each setting's value and reads it back; a setting outside its option's range, or
// two settings of one option in one list, would fail here.
static void expectSettingsTakeEffect(const Solver& s, const std::vector<OptionSetting>& settings, const std::string& what)
{
    std::set<int> seen;
    for (const OptionSetting& st : settings) {
        EXPECT_TRUE(seen.insert((int)st.option).second) << what << ": -" << optionName(st.option) << " set twice";
        EXPECT_TRUE(optionAccepts(st.option, st.value)) << what << ": -" << optionName(st.option) << "=" << st.value;
        EXPECT_EQ(s.optionValue(st.option), st.value) << what << ": -" << optionName(st.option);
    }
}

TEST(OptionTable, EveryConfigurationSettingIsInRangeAndTakesEffect)
{
    for (int i = 1; i < 2 * configurationCount(); i++) {
        Solver s;
        applyConfiguration(s, i);
        std::vector<OptionSetting> settings = configurationSettings(i);
        EXPECT_GE(settings.size(), 2u) << configurationName(i);  // at least its seed and random activities
        expectSettingsTakeEffect(s, settings, configurationName(i));
    }
    EXPECT_TRUE(configurationSettings(0).empty());
}

TEST(OptionTable, EveryExtendedSettingIsInRangeAndTakesEffect)
{
    int n = 0;
    const OptionSetting* list = extendedSettings(n);
    ASSERT_GT(n, 0);
    std::vector<OptionSetting> settings(list, list + n);
    Solver s;
    ASSERT_TRUE(s.setOption(OptionId::extended, 1));
    expectSettingsTakeEffect(s, settings, "-extended");
    // Switching it off again restores the defaults.
    ASSERT_TRUE(s.setOption(OptionId::extended, 0));
    for (const OptionSetting& st : settings) EXPECT_EQ(s.optionValue(st.option), optionDefault(st.option));
}
