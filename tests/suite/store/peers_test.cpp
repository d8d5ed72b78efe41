// machines --peers and --html through the built command, on a store of a
// fleet of identical machines with one slowed among them: the slowed one
// named with its verdict, none among the identical ones, in the listing, in
// its JSON and on the page.
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>  // the JSON read back

#include <fstream>  // the page read back
#include <sstream>  // the page read whole
#include <string>   // outputs
#include <vector>   // arguments

#include "stored_results.h"
#include "suite_fixtures.h"

namespace {

using suite_test::FixtureFolder;
using testing::HasSubstr;
using testing::Not;

using suite_test::run_suite_without_display;

std::string fleet_store(const FixtureFolder& folder) {
  const std::string store = folder.path() + "/fleet.sqlite";
  std::vector<std::string> arguments{"import", "--store", store};
  for (const std::string& file : suite_test::fleet_files(folder.path())) arguments.push_back(file);
  const auto imported = run_suite_without_display(arguments);
  EXPECT_EQ(imported.status, 0) << imported.err;
  return store;
}

TEST(SuitePeers, TheSlowedMachineIsNamedAndNoneOfItsIdenticalPeers) {
  const FixtureFolder folder;
  const std::string store = fleet_store(folder);
  const auto listed = run_suite_without_display({"machines", "--peers", "--store", store});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, suite_test::fleet_peers_text);
  EXPECT_EQ(listed.err, "");

  const auto as_json = run_suite_without_display({"machines", "--peers", "--store", store, "--json", "-"});
  ASSERT_EQ(as_json.status, 0) << as_json.err;
  const nlohmann::json peers = nlohmann::json::parse(as_json.out).at("peers");
  ASSERT_EQ(peers.size(), 10U);  // five machines with peers, two programs
  for (const auto& row : peers) {
    SCOPED_TRACE(row.dump());
    const bool slowed = row.at("machine") == "n5";
    EXPECT_EQ(row.at("peers"), 4);
    EXPECT_EQ(row.at("runs"), 6);
    EXPECT_EQ(row.at("peer_runs"), 24);
    if (slowed) {
      EXPECT_EQ(row.at("verdict"), "slower");
      EXPECT_LT(row.at("p_adjusted").get<double>(), 0.05);
      EXPECT_GT(row.at("low").get<double>(), 1.02);
    } else {
      EXPECT_THAT(row.at("verdict").get<std::string>(), Not(testing::AnyOf("slower", "faster")));
    }
  }
}

TEST(SuitePeers, ThePageShowsEveryMachineAgainstItsGroupWithNoScript) {
  const FixtureFolder folder;
  const std::string store = fleet_store(folder);
  const std::string page_path = folder.path() + "/fleet.html";
  const auto written = run_suite_without_display({"machines", "--html", page_path, "--store", store});
  ASSERT_EQ(written.status, 0) << written.err;
  std::ostringstream read;
  read << std::ifstream(page_path).rdbuf();
  const std::string page = read.str();
  EXPECT_THAT(page, Not(HasSubstr("<script")));
  EXPECT_THAT(page, HasSubstr("<h2>CPU A (4 cores), GNU 12.2.0 RelWithDebInfo -O2: 5 machines</h2>"));
  for (const std::string program : {"fib_console_stream", "MOLDRAK"}) {
    const auto chart = page.find("<figure class=\"plot fleet\" data-program=\"" + program + "\">");
    ASSERT_NE(chart, std::string::npos) << program;
    const std::string figure = page.substr(chart, page.find("</figure>", chart) - chart);
    for (int node = 1; node <= 5; ++node) {
      const std::string name = "n" + std::to_string(node);
      SCOPED_TRACE(program + " " + name);
      const auto row = figure.find("data-machine=\"" + name + "\"");
      ASSERT_NE(row, std::string::npos);
      const std::string verdict = figure.substr(row).substr(0, figure.substr(row).find('>'));
      if (node == 5) {
        EXPECT_THAT(verdict, HasSubstr("data-verdict=\"slower\""));
      } else {
        EXPECT_THAT(verdict, Not(HasSubstr("data-verdict=\"slower\"")));
        EXPECT_THAT(verdict, Not(HasSubstr("data-verdict=\"faster\"")));
      }
    }
    // lab9 has no peers, so no place in any chart.
    EXPECT_THAT(figure, Not(HasSubstr("lab9")));
  }
  // The same page on standard output, the listing then on standard error.
  const auto to_output = run_suite_without_display({"machines", "--peers", "--html", "-", "--store", store});
  ASSERT_EQ(to_output.status, 0) << to_output.err;
  EXPECT_EQ(to_output.out, page);
  EXPECT_EQ(to_output.err, suite_test::fleet_peers_text);
}

}  // namespace
