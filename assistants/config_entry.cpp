/*
 * Turns the old text of a client's settings into the new text, with no state kept between calls.
 * patch checks the paths and picks a branch by the client's format; each branch parses the text,
 * checks that an existing entry has the application's own shape, and only then changes it. The
 * JSON branch edits the parsed document and writes it all out, while the TOML branch cuts and
 * inserts whole lines by byte offset and parses the result again as proof. Parser exceptions are
 * turned into the user messages of fail, on whose not returning the code after each call relies.
 */
#include "assistants/config_entry.hpp"

#include <toml++/toml.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>

#include "assistants/messages.hpp"
#include "assistants/utf8.hpp"

namespace plumo::assistants {
namespace {

constexpr const char* kEntry = "plumobudget";
constexpr const char* kManaged = "--managed";

// ---- JSON ------------------------------------------------------------------

using nlohmann::json;

// Deeper files are refused: writing one out again recurses once per level.
constexpr int kMaxJsonDepth = 512;

// Thrown by the parser callback only to abandon the parse; the catch in parse_json takes it, so it
// never reaches a caller.
struct TooDeep {};

json parse_json(const std::string& source) {
  // The parser would skip a byte-order mark silently; plain JSON has none.
  if (source.rfind("\xef\xbb\xbf", 0) == 0) fail(messages::settings_unreadable);
  try {
    // The check runs during the parse, so a file of 100000 open brackets is abandoned early
    // instead of being built first. Returning true keeps every value.
    return json::parse(source, [](int depth, json::parse_event_t, json&) {
      if (depth > kMaxJsonDepth) throw TooDeep{};
      return true;
    });
  } catch (...) {
    fail(messages::settings_unreadable);
  }
}

// The command may be any string, because Node's path can differ from the one written earlier; the
// script path and the marker must match exactly and in this order. The size check refuses extra
// members such as "env", and contains comes before each lookup because operator[] on a const
// object requires the key to exist.
bool json_entry_is_ours(const json& entry, const std::string& script) {
  return entry.is_object() && entry.size() == 2 && entry.contains("command") &&
         entry["command"].is_string() && entry.contains("args") &&
         entry["args"] == json::array({script, kManaged});
}

Patched patch_json(const std::optional<std::string>& content, const std::string& script,
                   const std::optional<std::string>& node) {
  json doc = parse_json(content ? *content : std::string("{}"));
  if (!doc.is_object()) fail(messages::settings_unreadable);
  if (!doc.contains("mcpServers")) doc["mcpServers"] = json::object();
  json& servers = doc["mcpServers"];
  if (!servers.is_object()) fail(messages::settings_unreadable);
  const bool existed = servers.contains(kEntry);
  // Checked for removal as well as for adding, before anything is changed.
  if (existed && !json_entry_is_ours(servers[kEntry], script)) fail(messages::entry_customized);
  if (node) {
    // The outer braces become an object because each element is a pair that starts with a string;
    // the inner two plain strings become an array.
    servers[kEntry] = json{{"command", *node}, {"args", {script, kManaged}}};
  } else {
    // Erasing an absent name does nothing, so a removal without an entry still succeeds, though
    // "mcpServers" may have been created above.
    servers.erase(kEntry);
  }
  try {
    // Objects keep their members sorted by name; a repeated name kept its last value.
    return {doc.dump(2) + "\n", existed};
  } catch (...) {
    fail(messages::settings_unreadable);
  }
}

// ---- TOML ------------------------------------------------------------------

toml::table parse_toml(std::string_view text) {
  if (!is_utf8(text)) fail(messages::settings_unreadable);
  try {
    return toml::parse(text);
  } catch (...) {
    fail(messages::settings_unreadable);
  }
}

// Byte offset where each line begins (line 1 first), and one past the end.
std::vector<std::size_t> line_starts(std::string_view text) {
  // For non-empty text, line n runs from starts[n - 1] up to starts[n]. "a\nb" gives 0, 2, 3 and
  // "a\n" gives 0, 2, so the last element is an end and not another line.
  std::vector<std::size_t> starts = {0};
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts.push_back(i + 1);
  if (starts.back() != text.size()) starts.push_back(text.size());
  return starts;
}

// A basic string that reads back as exactly `value` (valid UTF-8).
std::string toml_string(std::string_view value) {
  std::string out = "\"";
  for (unsigned char c : value) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          static constexpr char hex[] = "0123456789ABCDEF";
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// The entry as a standard table with its header and two lines.
std::string toml_entry(const std::string& node, const std::string& script, std::string_view nl) {
  std::string out = "[mcp_servers.plumobudget]";
  out += nl;
  out += "command = " + toml_string(node);
  out += nl;
  out += "args = [" + toml_string(script) + ", " + toml_string(kManaged) + "]";
  out += nl;
  return out;
}

// Tells a table written under its own [header] from one that dotted keys created, as both look
// alike once parsed. Only the former occupies whole lines that can be replaced. The first
// character after blanks must be a single '['; "[[" begins an array of tables.
bool is_header_at(std::string_view text, const std::vector<std::size_t>& starts,
                  const toml::source_region& where) {
  const std::size_t line = where.begin.line;
  if (line == 0 || line >= starts.size()) return false;
  for (std::size_t i = starts[line - 1]; i < text.size(); ++i) {
    if (text[i] == ' ' || text[i] == '\t') continue;
    return text[i] == '[' && i + 1 < text.size() && text[i + 1] != '[';
  }
  return false;
}

bool toml_entry_is_ours(const toml::node& entry, const std::string& script, std::string_view text,
                        const std::vector<std::size_t>& starts) {
  const toml::table* t = entry.as_table();
  if (!t || t->is_inline() || t->size() != 2 || !is_header_at(text, starts, t->source()))
    return false;
  const toml::node* command = t->get("command");
  const toml::array* args = t->get_as<toml::array>("args");
  if (!command || !command->is_string() || !args || args->size() != 2) return false;
  const auto* first = args->get_as<std::string>(0);
  const auto* second = args->get_as<std::string>(1);
  return first && second && first->get() == script && second->get() == kManaged;
}

// The entry's lines: from its header line to the end of the line where its
// last value ends.
std::pair<std::size_t, std::size_t> entry_lines(const toml::table& entry,
                                                const std::vector<std::size_t>& starts) {
  std::size_t last = entry.source().begin.line;
  for (auto&& [key, value] : entry) {
    last = std::max<std::size_t>(last, key.source().end.line);
    last = std::max<std::size_t>(last, value.source().end.line);
  }
  std::size_t end = last < starts.size() ? starts[last] : starts.back();
  return {starts[entry.source().begin.line - 1], end};
}

// The document without our entry, as canonical text, for comparing two versions.
std::string rest_of(toml::table doc) {
  if (auto* servers = doc.get_as<toml::table>("mcp_servers")) {
    servers->erase(kEntry);
    // Adding our entry to a document without servers creates the parent table implicitly, so an
    // empty parent must count the same as none.
    if (servers->empty()) doc.erase("mcp_servers");
  }
  // Formatted text is compared, not values, because a NaN in the file would never equal itself.
  std::ostringstream out;
  out << toml::toml_formatter(doc);
  return out.str();
}

// The last guard on the text surgery: the entry must hold exactly the intended values, or be gone
// when there is no node, and everything else must read the same as before.
bool reads_as_intended(const toml::table& before, const std::string& text,
                       const std::string& script, const std::optional<std::string>& node) {
  toml::table after;
  try {
    after = toml::parse(text);
  } catch (...) {
    return false;
  }
  const toml::table* servers = after.get_as<toml::table>("mcp_servers");
  const toml::node* entry = servers ? servers->get(kEntry) : nullptr;
  if (node) {
    const toml::table* t = entry ? entry->as_table() : nullptr;
    const toml::array* args = t ? t->get_as<toml::array>("args") : nullptr;
    if (!t || t->is_inline() || t->size() != 2 || !args || args->size() != 2) return false;
    const auto* command = t->get_as<std::string>("command");
    const auto* first = args->get_as<std::string>(0);
    const auto* second = args->get_as<std::string>(1);
    if (!command || command->get() != *node || !first || first->get() != script || !second ||
        second->get() != kManaged)
      return false;
  } else if (entry) {
    return false;
  }
  return rest_of(before) == rest_of(std::move(after));
}

Patched patch_toml(const std::optional<std::string>& content, const std::string& script,
                   const std::optional<std::string>& node) {
  const std::string source = content.value_or("");
  const toml::table doc = parse_toml(source);
  const toml::node* servers_node = doc.get("mcp_servers");
  const toml::table* servers = servers_node ? servers_node->as_table() : nullptr;
  // An inline table is closed in TOML, so no [mcp_servers.…] header could be added to it later.
  if (servers_node && (!servers || servers->is_inline())) fail(messages::settings_unreadable);
  const toml::node* entry = servers ? servers->get(kEntry) : nullptr;
  const auto starts = line_starts(source);
  if (entry && !toml_entry_is_ours(*entry, script, source, starts))
    fail(messages::entry_customized);

  // Lines end as the document's first line does.
  const std::size_t first_lf = source.find('\n');
  const std::string_view nl =
      first_lf != std::string::npos && first_lf > 0 && source[first_lf - 1] == '\r' ? "\r\n" : "\n";
  std::string text;
  if (entry) {
    auto [begin, end] = entry_lines(*entry->as_table(), starts);
    std::string lines = node ? toml_entry(*node, script, nl) : std::string();
    // An entry on the file's last line without a line end keeps it that way.
    if (node && (end == begin || source[end - 1] != '\n')) lines.resize(lines.size() - nl.size());
    text = source.substr(0, begin) + lines + source.substr(end);
  } else {
    text = source;
    if (node) {
      // Without this the header would be glued to an unfinished last line.
      if (!text.empty() && text.back() != '\n') text += nl;
      text += toml_entry(*node, script, nl);
    }
  }
  if (!reads_as_intended(doc, text, script, node)) fail(messages::settings_unreadable);
  return {std::move(text), entry != nullptr};
}

}  // namespace

Patched patch(Client client, const std::optional<std::string>& content,
              const std::string& script_path, const std::optional<std::string>& node_path) {
  // Both formats hold UTF-8 text only, so a path with other bytes could not be written so that it
  // reads back the same.
  if (!is_utf8(script_path) || (node_path && !is_utf8(*node_path)))
    fail(messages::connector_not_saved);
  return format(client) == Format::toml ? patch_toml(content, script_path, node_path)
                                        : patch_json(content, script_path, node_path);
}

}  // namespace plumo::assistants
