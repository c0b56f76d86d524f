#include "sdk/plugin/metadata.h"

#include <nlohmann/json.hpp>

namespace sdk::plugin {
namespace {

// Builds the three text forms of a record field by field, as Go prints
// structs: %v "{a b}", %+v "{A:a B:b}", %#v "pkg.T{A:"a", B:"b"}".
class RecordText {
 public:
  explicit RecordText(std::string typeName) : typeName_(std::move(typeName)) {}

  RecordText& Field(const std::string& name, const FormattedRecord& value) {
    Append(name, value.plain, value.withNames, value.detailed);
    return *this;
  }
  RecordText& Text(const std::string& name, const std::string& value) {
    Append(name, value, value, Quote(value));
    return *this;
  }
  RecordText& Int(const std::string& name, int value) {
    std::string text = std::to_string(value);
    Append(name, text, text, text);
    return *this;
  }
  RecordText& Bool(const std::string& name, bool value) {
    std::string text = value ? "true" : "false";
    Append(name, text, text, text);
    return *this;
  }
  RecordText& Texts(const std::string& name, const OptionalList<std::string>& values) {
    FormattedRecord list{"[", "[", "", ""};
    if (!values) {
      list.detailed = "[]string(nil)";
    } else {
      list.detailed = "[]string{";
      for (std::size_t i = 0; i < values->size(); ++i) {
        list.plain += (i ? " " : "") + (*values)[i];
        list.detailed += (i ? ", " : "") + Quote((*values)[i]);
      }
      list.detailed += "}";
    }
    list.plain += "]";
    list.withNames = list.plain;
    return Field(name, list);
  }
  template <class T>
  RecordText& Records(const std::string& name, const std::string& elementType,
                      const OptionalList<T>& values) {
    FormattedRecord list{"[", "[", "", ""};
    if (!values) {
      list.detailed = "[]" + elementType + "(nil)";
    } else {
      list.detailed = "[]" + elementType + "{";
      for (std::size_t i = 0; i < values->size(); ++i) {
        FormattedRecord r = (*values)[i].ToRecord();
        list.plain += (i ? " " : "") + r.plain;
        list.withNames += (i ? " " : "") + r.withNames;
        list.detailed += (i ? ", " : "") + r.detailed;
      }
      list.detailed += "}";
    }
    list.plain += "]";
    list.withNames += "]";
    return Field(name, list);
  }

  FormattedRecord Done() const {
    return FormattedRecord{"{" + plain_ + "}", "{" + named_ + "}", typeName_ + "{" + detailed_ + "}",
                           typeName_};
  }

 private:
  void Append(const std::string& name, const std::string& plain, const std::string& named,
              const std::string& detailed) {
    bool first = plain_.empty() && named_.empty();
    if (!first) {
      plain_ += " ";
      named_ += " ";
      detailed_ += ", ";
    }
    plain_ += plain;
    named_ += name + ":" + named;
    detailed_ += name + ":" + detailed;
  }

  std::string typeName_;
  std::string plain_, named_, detailed_;
};

using Json = nlohmann::ordered_json;

Json TextsJSON(const OptionalList<std::string>& values) {
  if (!values) return nullptr;
  Json array = Json::array();
  for (const std::string& v : *values) array.push_back(v);
  return array;
}

template <class T, class F>
Json RecordsJSON(const OptionalList<T>& values, F toJSON) {
  if (!values) return nullptr;
  Json array = Json::array();
  for (const T& v : *values) array.push_back(toJSON(v));
  return array;
}

Json VersionJSON(const VersionType& v) {
  return Json{{"Major", v.Major}, {"Minor", v.Minor}, {"Build", v.Build}};
}

Json NamespaceJSON(const Namespace& n) {
  return Json{{"ParentName", n.ParentName},
              {"Name", n.Name},
              {"Aliases", TextsJSON(n.Aliases)},
              {"Description", n.Description},
              {"Stage", n.Stage}};
}

Json FlagJSON(const Flag& f) {
  return Json{
      {"Name", f.Name}, {"Description", f.Description}, {"HasValue", f.HasValue}, {"Hidden", f.Hidden}};
}

Json CommandJSON(const Command& c) {
  return Json{{"Namespace", c.Namespace},
              {"Name", c.Name},
              {"Alias", c.Alias},
              {"Aliases", TextsJSON(c.Aliases)},
              {"Description", c.Description},
              {"Usage", c.Usage},
              {"Flags", RecordsJSON(c.Flags, FlagJSON)},
              {"Hidden", c.Hidden},
              {"Stage", c.Stage}};
}

std::vector<std::string> WithAliases(const std::string& name, const OptionalList<std::string>& aliases) {
  std::vector<std::string> names{name};
  if (aliases) names.insert(names.end(), aliases->begin(), aliases->end());
  return names;
}

}  // namespace

std::string VersionType::String() const { return Sprintf("%d.%d.%d", Major, Minor, Build); }

FormattedRecord VersionType::ToRecord() const {
  return RecordText("plugin.VersionType").Int("Major", Major).Int("Minor", Minor).Int("Build", Build).Done();
}

std::vector<std::string> Namespace::NameAndAliases() const { return WithAliases(Name, Aliases); }

FormattedRecord Namespace::ToRecord() const {
  return RecordText("plugin.Namespace")
      .Text("ParentName", ParentName)
      .Text("Name", Name)
      .Texts("Aliases", Aliases)
      .Text("Description", Description)
      .Text("Stage", Stage)
      .Done();
}

FormattedRecord Flag::ToRecord() const {
  return RecordText("plugin.Flag")
      .Text("Name", Name)
      .Text("Description", Description)
      .Bool("HasValue", HasValue)
      .Bool("Hidden", Hidden)
      .Done();
}

std::vector<std::string> Command::NameAndAliases() const {
  if ((!Aliases || Aliases->empty()) && !Alias.empty()) return {Name, Alias};
  return WithAliases(Name, Aliases);
}

FormattedRecord Command::ToRecord() const {
  return RecordText("plugin.Command")
      .Text("Namespace", Namespace)
      .Text("Name", Name)
      .Text("Alias", Alias)
      .Texts("Aliases", Aliases)
      .Text("Description", Description)
      .Text("Usage", Usage)
      .Records("Flags", "plugin.Flag", Flags)
      .Bool("Hidden", Hidden)
      .Text("Stage", Stage)
      .Done();
}

std::vector<std::string> PluginMetadata::NameAndAliases() const { return WithAliases(Name, Aliases); }

FormattedRecord PluginMetadata::ToRecord() const {
  return RecordText("plugin.PluginMetadata")
      .Text("Name", Name)
      .Texts("Aliases", Aliases)
      .Field("Version", Version.ToRecord())
      .Field("MinCliVersion", MinCliVersion.ToRecord())
      .Records("Namespaces", "plugin.Namespace", Namespaces)
      .Records("Commands", "plugin.Command", Commands)
      .Field("SDKVersion", SDKVersion.ToRecord())
      .Bool("DelegateBashCompletion", DelegateBashCompletion)
      .Done();
}

std::string EncodeMetadata(const PluginMetadata& m) {
  Json json{{"Name", m.Name},
            {"Aliases", TextsJSON(m.Aliases)},
            {"Version", VersionJSON(m.Version)},
            {"MinCliVersion", VersionJSON(m.MinCliVersion)},
            {"Namespaces", RecordsJSON(m.Namespaces, NamespaceJSON)},
            {"Commands", RecordsJSON(m.Commands, CommandJSON)},
            {"SDKVersion", VersionJSON(m.SDKVersion)},
            {"DelegateBashCompletion", m.DelegateBashCompletion}};
  // Invalid UTF-8 becomes U+FFFD rather than failing the answer.
  std::string compact = json.dump(-1, ' ', false, Json::error_handler_t::replace);
  // Characters that are unsafe inside HTML, and the two JavaScript line
  // separators, are escaped; outside strings none of them can occur.
  std::string out;
  out.reserve(compact.size() + 64);
  for (std::size_t i = 0; i < compact.size(); ++i) {
    char c = compact[i];
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else if (c == '\xE2' && i + 2 < compact.size() && compact[i + 1] == '\x80' &&
               (compact[i + 2] == '\xA8' || compact[i + 2] == '\xA9')) {
      out += compact[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace sdk::plugin
