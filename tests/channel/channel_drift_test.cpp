// The three lists of what the page can call must not drift apart: the contract
// (platform/CHANNEL.md), the table the program's channel is built from, and the
// capability that allows service commands. Compared name by name, with each command's
// thread.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "manifest/app_manifest.hpp"
#include "platform/gtk/core_services.hpp"
#include "src/assemble.hpp"

namespace {

using Names = std::map<std::string, std::string>;  // command → thread ("" where none is given)

std::string contract_text() {
  std::ifstream in(BRINDLEMOOR_CHANNEL_MD);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The part of the contract under a "## " heading that starts with `title`.
std::string section(const std::string& text, const std::string& title) {
  const auto start = text.find("\n## " + title);
  if (start == std::string::npos) return {};
  const auto end = text.find("\n## ", start + 1);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The cells of a table row; "\|" is a "|" inside a cell.
std::vector<std::string> cells(const std::string& line) {
  std::vector<std::string> out;
  std::string cell;
  const auto close = [&] {
    const auto first = cell.find_first_not_of(' ');
    const auto last = cell.find_last_not_of(' ');
    out.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
    cell.clear();
  };
  for (std::size_t i = 1; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
      cell += line[++i];
    } else if (line[i] == '|') {
      close();
    } else {
      cell += line[i];
    }
  }
  if (!cell.empty()) close();
  return out;
}

std::vector<std::string> backticked(const std::string& cell) {
  std::vector<std::string> names;
  static const std::regex name("`([a-z_]+)`");
  for (std::sregex_iterator it(cell.begin(), cell.end(), name), end; it != end; ++it) names.push_back((*it)[1]);
  return names;
}

// "main; shown on the notifier's thread" and "main (the dialog is modal ...)" are "main".
std::string thread_of(std::string cell) {
  cell = cell.substr(0, cell.find_first_of(";("));
  while (!cell.empty() && cell.back() == ' ') cell.pop_back();
  return cell;
}

// The commands of the tables in `text`: the names in backticks of each row's first cell,
// with the row's thread. `prefix` is put before each name, "<service>" replaced by the
// service of the "### " block the row is in.
Names listed(const std::string& text, const std::string& prefix) {
  Names names;
  std::string service;
  std::size_t thread_column = std::string::npos;
  std::stringstream lines(text);
  static const std::regex heading("^### \"([a-z-]+)\"");
  for (std::string line; std::getline(lines, line);) {
    std::smatch found;
    if (std::regex_search(line, found, heading)) service = found[1];
    if (line.empty() || line[0] != '|' || line.starts_with("|---")) continue;
    const auto row = cells(line);
    if (row.empty()) continue;
    if (row[0] == "command") {
      thread_column = std::string::npos;
      for (std::size_t i = 0; i < row.size(); ++i) {
        if (row[i] == "thread") thread_column = i;
      }
      continue;
    }
    std::string full = prefix;
    if (auto at = full.find("<service>"); at != std::string::npos) full.replace(at, 9, service);
    const std::string thread = thread_column < row.size() ? thread_of(row[thread_column]) : "";
    for (const auto& name : backticked(row[0])) names[full + name] = thread;
  }
  return names;
}

// The rows `| "<service>" | `a`, `b` |` of a section: "plugin:<service>|a", ...
std::set<std::string> listed_by_service(const std::string& text) {
  std::set<std::string> names;
  std::stringstream lines(text);
  static const std::regex service("^\"([a-z-]+)\"$");
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] != '|') continue;
    const auto row = cells(line);
    std::smatch found;
    if (row.size() < 2 || !std::regex_match(row[0], found, service)) continue;
    for (const auto& name : backticked(row[1])) names.insert("plugin:" + std::string(found[1]) + "|" + name);
  }
  return names;
}

std::set<std::string> keys(const Names& names) {
  std::set<std::string> out;
  for (const auto& [name, thread] : names) out.insert(name);
  return out;
}

// The names of `a` that `b` lacks, one a line, so that a failure shows every one.
std::string minus(const std::set<std::string>& a, const std::set<std::string>& b) {
  std::string out;
  for (const auto& name : a) {
    if (!b.contains(name)) out += name + "\n";
  }
  return out;
}

class ChannelDrift : public ::testing::Test {
 protected:
  ChannelDrift() {
    auto builder = brindlemoor::assemble();
    core_ = platform::gtk::core_services([](const std::string&, const std::string&) {});
    auto made = platform::gtk::shell_command_table(std::move(builder.commands), core_, builder.services);
    EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error().message);
    if (made.ok()) {
      for (const auto& [name, command] : made->all()) {
        (name.starts_with("plugin:") ? services_ : own_)[name] = command.thread.describe();
      }
    }
    for (const auto& [name, entries] : manifest::build_app_manifest(manifest::AssetTable{}).capability.commands) {
      capability_.insert(name);
    }
  }

  const std::string contract_ = contract_text();
  std::vector<std::unique_ptr<platform::Service>> core_;
  Names own_, services_;
  std::set<std::string> capability_;
};

// The same names on both sides, and the same thread for each.
void expect_same(const Names& documented, const Names& table) {
  ASSERT_FALSE(documented.empty());
  EXPECT_EQ(minus(keys(documented), keys(table)), "") << "in the contract, not in the table";
  EXPECT_EQ(minus(keys(table), keys(documented)), "") << "in the table, not in the contract";
  for (const auto& [name, thread] : table) {
    if (documented.contains(name)) {
      EXPECT_EQ(documented.at(name), thread) << name;
    }
  }
}

TEST_F(ChannelDrift, TheContractListsExactlyTheProgramsOwnCommandsWithTheirThreads) {
  expect_same(listed(section(contract_, "The program's own commands"), ""), own_);
}

TEST_F(ChannelDrift, TheContractListsExactlyTheOfferedServiceCommandsWithTheirThreads) {
  expect_same(listed(section(contract_, "Service commands"), "plugin:<service>|"), services_);
}

TEST_F(ChannelDrift, EveryOfferedCommandIsAllowedAndEveryOtherAllowedOneIsListedAsNotOffered) {
  const auto offered = keys(services_);
  EXPECT_EQ(minus(offered, capability_), "") << "offered, but the capability refuses it";
  const auto not_offered = listed_by_service(section(contract_, "Allowed but not offered"));
  ASSERT_FALSE(not_offered.empty());
  std::set<std::string> allowed_only;
  for (const auto& name : capability_) {
    if (!offered.contains(name)) allowed_only.insert(name);
  }
  EXPECT_EQ(minus(allowed_only, not_offered), "") << "allowed, but in neither list";
  EXPECT_EQ(minus(not_offered, allowed_only), "") << "listed as not offered, but offered "
                                                                              "or not allowed";
}

}  // namespace
