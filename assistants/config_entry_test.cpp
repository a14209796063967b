/*
 * Checks patch on text alone, without a client's file on disk. The JSON tests compare parsed
 * documents or exact normalised text, while the TOML tests mostly compare bytes, since there
 * everything outside the entry must stay as it was. Many tests feed the result of one call into
 * the next, so that adding, refreshing and removing are shown to recognise each other's output.
 * The refusal tables run each source through both add and remove, because an entry of another
 * shape must survive either.
 */
#include "assistants/config_entry.hpp"

#include <gtest/gtest.h>
#include <toml++/toml.h>

#include <nlohmann/json.hpp>

#include "assistants/testdata/scratch_home.hpp"

namespace plumo::assistants {
namespace {

using nlohmann::json;
using testing::message_of;

const std::string kScript = "/home/me/.config/app/assistants/cursor/plumobudget-mcp.cjs";
const std::string kNode = "/usr/local/bin/node";

// With the default script path, add and remove agree on which entry is ours; an entry naming
// another script is refused as customised.
Patched add(Client client, std::optional<std::string> content, const std::string& script = kScript,
            const std::string& node = kNode) {
  return patch(client, content, script, node);
}
// No Node path means removal. The script path is still needed, to recognise the entry as ours.
Patched remove(Client client, std::optional<std::string> content) {
  return patch(client, content, kScript, std::nullopt);
}

std::string json_entry(const std::string& command = kNode) {
  return json{{"command", command}, {"args", {kScript, "--managed"}}}.dump();
}

TEST(JsonEntry, AddsToAnAbsentFileInNormalisedForm) {
  const Patched p = add(Client::cursor, std::nullopt);
  EXPECT_FALSE(p.existed);
  // "args" stands before "command" although the code names them the other way round, because
  // members are written sorted by name.
  EXPECT_EQ(p.text,
            "{\n  \"mcpServers\": {\n    \"plumobudget\": {\n      \"args\": [\n        \"" +
                kScript + "\",\n        \"--managed\"\n      ],\n      \"command\": \"" + kNode +
                "\"\n    }\n  }\n}\n");
}

// Collects values that a rewrite could easily damage: integers at the limits of 64 bits, a large
// exponent, a repeated name, an escaped letter and nested empty containers.
TEST(JsonEntry, KeepsEverythingElseSortedAndExact) {
  const std::string source =
      R"({"zeta": {"b": [1, {}], "a": null}, "mcpServers": {"other": {"command": "x"}},)"
      R"( "big": 18446744073709551615, "low": -9223372036854775808, "f": 1.5e300,)"
      R"( "dup": 1, "dup": 2, "text": "caf\u00e9 \"q\""})";
  const Patched p = add(Client::gemini, source);
  const json back = json::parse(p.text);
  EXPECT_EQ(back["mcpServers"]["other"], json({{"command", "x"}}));
  EXPECT_EQ(back["mcpServers"]["plumobudget"], json::parse(json_entry()));
  // The largest unsigned and the smallest signed 64-bit integers. Going through a double would
  // round the first up to 18446744073709551616, so reading it back exactly shows that integers
  // stay integers.
  EXPECT_EQ(back["big"].get<std::uint64_t>(), 18446744073709551615ull);
  EXPECT_EQ(back["low"].get<std::int64_t>(), INT64_MIN);
  EXPECT_EQ(back["f"].get<double>(), 1.5e300);
  // Of two members with one name the later value survives.
  EXPECT_EQ(back["dup"], 2);
  EXPECT_EQ(back["text"], "caf\xc3\xa9 \"q\"");
  EXPECT_LT(p.text.find("\"big\""), p.text.find("\"dup\""));
  EXPECT_LT(p.text.find("\"mcpServers\""), p.text.find("\"zeta\""));
  EXPECT_NE(p.text.find("\"zeta\": {\n    \"a\": null,\n    \"b\": [\n      1,\n      {}\n    ]"),
            std::string::npos)
      << p.text;
  // Removing gives the same document without the entry.
  const Patched r = remove(Client::gemini, p.text);
  EXPECT_TRUE(r.existed);
  // Built from the patched document, so the comparison shows that a removal takes out the entry
  // and nothing beside it; "other" stays among the servers.
  json without = back;
  without["mcpServers"].erase("plumobudget");
  EXPECT_EQ(json::parse(r.text), without);
}

// Node may have moved since the entry was written, so an old command does not make the entry
// foreign; it is simply replaced.
TEST(JsonEntry, RefreshesOurEntryWhateverItsCommand) {
  const std::string source = R"({"mcpServers": {"plumobudget": )" + json_entry("/old/node") + "}}";
  const Patched p = add(Client::claude, source);
  EXPECT_TRUE(p.existed);
  EXPECT_EQ(json::parse(p.text)["mcpServers"]["plumobudget"]["command"], kNode);
  EXPECT_TRUE(add(Client::claude, p.text).existed);
  // Adding the same entry again must give the same bytes, so repeated connects do not keep
  // altering the file.
  EXPECT_EQ(add(Client::claude, p.text).text, p.text);
}

// The first group cannot be read as one plain JSON object with a usable "mcpServers": an empty
// text, a comment, a trailing comma, a byte-order mark, trailing content or extreme nesting. The
// second group is readable but holds an entry with an extra member, swapped arguments, a command
// that is no string, another script or no object at all.
TEST(JsonEntry, RefusesUnreadableFilesAndCustomisedEntries) {
  struct Case {
    std::string source;
    const char* message;
  } cases[] = {
      {"", messages::settings_unreadable},
      {"{} // comment", messages::settings_unreadable},
      {"{\"a\": 1,}", messages::settings_unreadable},
      {"[]", messages::settings_unreadable},
      {"\xef\xbb\xbf{}", messages::settings_unreadable},
      {"{} {}", messages::settings_unreadable},
      {"{\"mcpServers\": null}", messages::settings_unreadable},
      {"{\"mcpServers\": []}", messages::settings_unreadable},
      {std::string(100000, '[') + std::string(100000, ']'), messages::settings_unreadable},
      {R"({"mcpServers": {"plumobudget": {"command": "n", "args": [")" + kScript +
           R"(", "--managed"], "env": {}}}})",
       messages::entry_customized},
      {R"({"mcpServers": {"plumobudget": {"command": "n", "args": ["--managed", ")" + kScript +
           R"("]}}})",
       messages::entry_customized},
      {R"({"mcpServers": {"plumobudget": {"command": 1, "args": [")" + kScript +
           R"(", "--managed"]}}})",
       messages::entry_customized},
      {R"({"mcpServers": {"plumobudget": {"command": "n", "args": ["/other/plumobudget-mcp.cjs", "--managed"]}}})",
       messages::entry_customized},
      {R"({"mcpServers": {"plumobudget": "npx plumobudget"}})", messages::entry_customized},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(message_of([&] { add(Client::cursor, c.source); }), c.message) << c.source;
    // Removal must refuse the same sources, or it would delete what the user wrote by hand.
    EXPECT_EQ(message_of([&] { remove(Client::cursor, c.source); }), c.message) << c.source;
  }
}

// The table is created before the removal is attempted, so it appears even though no entry
// existed; existed tells the caller that nothing was removed.
TEST(JsonEntry, RemovingWhereNothingWasLeavesAnEmptyServerTable) {
  const Patched r = remove(Client::claude_code, R"({"theme": "dark"})");
  EXPECT_FALSE(r.existed);
  EXPECT_EQ(r.text, "{\n  \"mcpServers\": {},\n  \"theme\": \"dark\"\n}\n");
}

// 0xFF never occurs in UTF-8, and C0 80 is an overlong form of the zero character, which a strict
// check must refuse too. One client per format shows that the check comes before the formats part.
TEST(Entries, PathsThatAreNotUtf8) {
  for (Client client : {Client::codex, Client::claude}) {
    EXPECT_EQ(message_of([&] { add(client, std::nullopt, "/home/\xff/x.cjs"); }),
              messages::connector_not_saved);
    EXPECT_EQ(message_of([&] { add(client, std::nullopt, kScript, "/opt/\xc0\x80/node"); }),
              messages::connector_not_saved);
  }
}

// The paths contain quotes, a backslash, line feeds and text that looks like a table header or a
// second command. Unless escaped, the quote would end the string and the rest would be read as
// settings of its own.
TEST(Entries, HostilePathsCannotInjectKeys) {
  const std::string script = "/home/me/a\"b\\c\nd = \"x\"]\n[evil]\nk = 1 #/plumobudget-mcp.cjs";
  const std::string node = "/opt/node\"\n\tcommand = \"/bin/sh";
  for (Client client : {Client::codex, Client::gemini}) {
    const Patched p = add(client, std::nullopt, script, node);
    if (client == Client::codex) {
      const toml::table doc = toml::parse(p.text);
      // One top-level key proves that the "[evil]" inside the path did not become a table.
      EXPECT_EQ(doc.size(), 1u) << p.text;
      const auto* entry = doc["mcp_servers"]["plumobudget"].as_table();
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->size(), 2u);
      EXPECT_EQ(doc["mcp_servers"]["plumobudget"]["command"].value<std::string>(), node);
      EXPECT_EQ(doc["mcp_servers"]["plumobudget"]["args"][0].value<std::string>(), script);
    } else {
      const json doc = json::parse(p.text);
      EXPECT_EQ(doc,
                json({{"mcpServers",
                       {{"plumobudget", {{"command", node}, {"args", {script, "--managed"}}}}}}}));
    }
    // Recognising the entry again needs the escaped path to read back as exactly the same string.
    EXPECT_TRUE(patch(client, p.text, script, std::nullopt).existed);
  }
}

// The exact three lines the TOML branch generates, with which the tests below compare whole files.
const std::string kEntryLines = "[mcp_servers.plumobudget]\ncommand = \"" + kNode +
                                "\"\nargs = [\"" + kScript + "\", \"--managed\"]\n";

TEST(TomlEntry, AnAbsentFileGetsTheEntryTableAlone) {
  const Patched p = add(Client::codex, std::nullopt);
  EXPECT_FALSE(p.existed);
  EXPECT_EQ(p.text, kEntryLines);
  const Patched r = remove(Client::codex, p.text);
  EXPECT_TRUE(r.existed);
  // The entry was the whole file, so the text becomes empty; no stray header or blank line
  // remains.
  EXPECT_EQ(r.text, "");
}

// The source uses spacing, quoting, number forms and comments that a parse and rewrite would
// normalise away. Its nan also exercises the comparison of the remaining document, as a NaN is not
// equal to itself.
TEST(TomlEntry, EverythingElseStaysByteForByte) {
  const std::string before =
      "# Codex settings\n"
      "model   =   'o3'   # single quotes, odd spacing\n"
      "approval_policy = \"never\"\n"
      "\n"
      "[mcp_servers.other]  # another server\n"
      "command = \"npx\"\n"
      "args = [ \"-y\",\n"
      "   \"other\" ]   # multi-line\n"
      "env = { KEY = \"v\" }\n"
      "\n"
      "  [profiles.work]\n"
      "\tmodel = \"gpt\"\n"
      "numbers = [0x1F, 1_000, nan, 1979-05-27T07:32:00Z]\n"
      "# trailing comment\n";
  const Patched added = add(Client::codex, before);
  EXPECT_FALSE(added.existed);
  EXPECT_EQ(added.text, before + kEntryLines);
  // Refreshing with another Node changes the command line only.
  const Patched refreshed = add(Client::codex, added.text, kScript, "/usr/bin/node");
  EXPECT_TRUE(refreshed.existed);
  std::string expected = added.text;
  // The source has no such path of its own, so the first match is the one in the entry's command
  // line.
  expected.replace(expected.find(kNode), kNode.size(), "/usr/bin/node");
  EXPECT_EQ(refreshed.text, expected);
  EXPECT_EQ(remove(Client::codex, refreshed.text).text, before);
}

// The old entry has a comment on its header and an array over several lines. All of it belongs to
// the replaced range, so "# ours" and the layout go, while the blank line and the comment after it
// belong to the tail and stay.
TEST(TomlEntry, AnEntryAmongOtherTablesIsReplacedInItsPlace) {
  const std::string head = "[mcp_servers]\nstartup_timeout = 5\n\n";
  const std::string entry =
      "[mcp_servers.plumobudget] # ours\ncommand = \"/old/node\"\nargs = [\n  \"" + kScript +
      "\",\n  \"--managed\",\n]\n";
  const std::string tail = "\n# the next one\n[mcp_servers.zzz]\ncommand = \"z\"\n";
  const Patched p = add(Client::codex, head + entry + tail);
  EXPECT_TRUE(p.existed);
  EXPECT_EQ(p.text, head + kEntryLines + tail);
  // The header line of its own stays after a removal.
  EXPECT_EQ(remove(Client::codex, p.text).text, head + tail);
  // The same removal with the entry at the very end of the file, where no line follows it.
  EXPECT_EQ(remove(Client::codex, head + kEntryLines).text, head);
}

TEST(TomlEntry, LineEndsFollowTheDocument) {
  const std::string crlf = "model = \"o3\"\r\n";
  const Patched p = add(Client::codex, crlf);
  std::string lines = kEntryLines;
  // Steps by two to pass the inserted pair; a step of one would stop at the same line feed again
  // and never finish.
  for (std::size_t at = 0; (at = lines.find('\n', at)) != std::string::npos; at += 2)
    lines.replace(at, 1, "\r\n");
  EXPECT_EQ(p.text, crlf + lines);
  // Removal must take the carriage returns of the entry's lines along and leave the document's
  // own.
  EXPECT_EQ(remove(Client::codex, p.text).text, crlf);
  // A last line without a line end gets one before the new table.
  EXPECT_EQ(add(Client::codex, "model = \"o3\"").text, "model = \"o3\"\n" + kEntryLines);
}

// The first sources give no ordinary table "mcp_servers" or are not valid TOML in UTF-8. The later
// ones hold an entry that is inline, has a subtable or a third member, has swapped arguments or a
// numeric command, is spelled with dotted keys, or is a bare string.
TEST(TomlEntry, RefusesOtherShapes) {
  // Shared by several sources, so that these differ from an acceptable entry only in the point
  // under test. One source puts "plumobudget." before it, which turns the line into a dotted key.
  const std::string args = "args = [\"" + kScript + "\", \"--managed\"]\n";
  struct Case {
    std::string source;
    const char* message;
  } cases[] = {
      {"mcp_servers = { other = { command = \"x\" } }\n", messages::settings_unreadable},
      {"[[mcp_servers]]\ncommand = \"x\"\n", messages::settings_unreadable},
      {"mcp_servers = 1\n", messages::settings_unreadable},
      {"model = \n", messages::settings_unreadable},
      {"model = \"\xff\"\n", messages::settings_unreadable},
      {"[mcp_servers]\nplumobudget = { command = \"n\", args = [\"" + kScript +
           "\", \"--managed\"] }\n",
       messages::entry_customized},
      {"[mcp_servers.plumobudget]\ncommand = \"n\"\n" + args +
           "[mcp_servers.plumobudget.env]\nA = \"1\"\n",
       messages::entry_customized},
      {"[mcp_servers.plumobudget]\ncommand = \"n\"\n" + args + "env = {}\n",
       messages::entry_customized},
      {"[mcp_servers.plumobudget]\ncommand = \"n\"\nargs = [\"--managed\", \"" + kScript + "\"]\n",
       messages::entry_customized},
      {"[mcp_servers.plumobudget]\ncommand = 1\n" + args, messages::entry_customized},
      {"[mcp_servers]\nplumobudget.command = \"n\"\nplumobudget." + args,
       messages::entry_customized},
      {"[mcp_servers]\nplumobudget = \"npx\"\n", messages::entry_customized},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(message_of([&] { add(Client::codex, c.source); }), c.message) << c.source;
    // As for JSON, neither direction may touch an entry of another shape.
    EXPECT_EQ(message_of([&] { remove(Client::codex, c.source); }), c.message) << c.source;
  }
}

}  // namespace
}  // namespace plumo::assistants
