#include "sdk/plugin/metadata.h"

#include <string_view>

#include "sdk/format/json_string.h"

namespace sdk::plugin {
namespace {

// Which of the three text forms a RecordText builds.
enum Form : unsigned { kPlain = 1, kNamed = 2, kDetailed = 4, kAllForms = kPlain | kNamed | kDetailed };

FormattedRecord RecordOf(const VersionType& v, unsigned forms);
FormattedRecord RecordOf(const Namespace& n, unsigned forms);
FormattedRecord RecordOf(const Flag& f, unsigned forms);
FormattedRecord RecordOf(const Command& c, unsigned forms);
FormattedRecord RecordOf(const PluginMetadata& m, unsigned forms);

// Builds the text forms of a record field by field, as Go prints structs:
// %v "{a b}", %+v "{A:a B:b}", %#v "pkg.T{A:"a", B:"b"}". The metadata
// command prints one form of a large record, so only the forms asked for are
// built.
class RecordText {
 public:
  RecordText(std::string typeName, unsigned forms) : typeName_(std::move(typeName)), forms_(forms) {}

  RecordText& Field(const std::string& name, const FormattedRecord& value) {
    Append(name, value.plain, value.withNames, value.detailed);
    return *this;
  }
  RecordText& Text(const std::string& name, const std::string& value) {
    Append(name, value, value, (forms_ & kDetailed) != 0 ? Quote(value) : std::string());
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
      const bool detailed = (forms_ & kDetailed) != 0;
      if (detailed) list.detailed = "[]string{";
      for (std::size_t i = 0; i < values->size(); ++i) {
        if (i > 0) list.plain += ' ';
        list.plain += (*values)[i];
        if (detailed) list.detailed.append(i > 0 ? ", " : "").append(Quote((*values)[i]));
      }
      if (detailed) list.detailed += "}";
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
        FormattedRecord r = RecordOf((*values)[i], forms_);
        const char* space = i > 0 ? " " : "";
        if ((forms_ & kPlain) != 0) list.plain.append(space).append(r.plain);
        if ((forms_ & kNamed) != 0) list.withNames.append(space).append(r.withNames);
        if ((forms_ & kDetailed) != 0) list.detailed.append(i > 0 ? ", " : "").append(r.detailed);
      }
      list.detailed += "}";
    }
    list.plain += "]";
    list.withNames += "]";
    return Field(name, list);
  }

  FormattedRecord Done() const {
    FormattedRecord done;
    if ((forms_ & kPlain) != 0) done.plain = "{" + plain_ + "}";
    if ((forms_ & kNamed) != 0) done.withNames = "{" + named_ + "}";
    if ((forms_ & kDetailed) != 0) done.detailed = typeName_ + "{" + detailed_ + "}";
    done.typeName = typeName_;
    return done;
  }

 private:
  void Append(const std::string& name, const std::string& plain, const std::string& named,
              const std::string& detailed) {
    if (!first_) {
      plain_ += " ";
      named_ += " ";
      detailed_ += ", ";
    }
    first_ = false;
    if ((forms_ & kPlain) != 0) plain_ += plain;
    if ((forms_ & kNamed) != 0) named_.append(name).append(1, ':').append(named);
    if ((forms_ & kDetailed) != 0) detailed_.append(name).append(1, ':').append(detailed);
  }

  std::string typeName_;
  unsigned forms_;
  bool first_ = true;
  std::string plain_, named_, detailed_;
};

// Writes the metadata answer directly: the records are small and fixed, and
// the answer escapes "<", ">" and "&" too, as the host's own encoder writes
// them.
class JsonWriter {
 public:
  std::string& out() { return out_; }

  void Text(std::string_view text) { AppendJSONString(out_, text, JSONEscape::kHTMLSafe); }
  void Int(int value) { out_ += std::to_string(value); }
  void Bool(bool value) { out_ += value ? "true" : "false"; }
  void Null() { out_ += "null"; }
  // Opens an object member: the separator, the key and the colon.
  void Key(std::string_view key, bool first) {
    if (!first) out_ += ',';
    out_ += '"';
    out_.append(key);
    out_ += "\":";
  }

 private:
  std::string out_;
};

void WriteTexts(JsonWriter& w, const OptionalList<std::string>& values) {
  if (!values) return w.Null();
  w.out() += '[';
  for (std::size_t i = 0; i < values->size(); ++i) {
    if (i > 0) w.out() += ',';
    w.Text((*values)[i]);
  }
  w.out() += ']';
}

template <class T, class F>
void WriteRecords(JsonWriter& w, const OptionalList<T>& values, F write) {
  if (!values) return w.Null();
  w.out() += '[';
  for (std::size_t i = 0; i < values->size(); ++i) {
    if (i > 0) w.out() += ',';
    write(w, (*values)[i]);
  }
  w.out() += ']';
}

void WriteVersion(JsonWriter& w, const VersionType& v) {
  w.out() += '{';
  w.Key("Major", true);
  w.Int(v.Major);
  w.Key("Minor", false);
  w.Int(v.Minor);
  w.Key("Build", false);
  w.Int(v.Build);
  w.out() += '}';
}

void WriteNamespace(JsonWriter& w, const Namespace& n) {
  w.out() += '{';
  w.Key("ParentName", true);
  w.Text(n.ParentName);
  w.Key("Name", false);
  w.Text(n.Name);
  w.Key("Aliases", false);
  WriteTexts(w, n.Aliases);
  w.Key("Description", false);
  w.Text(n.Description);
  w.Key("Stage", false);
  w.Text(n.Stage);
  w.out() += '}';
}

void WriteFlag(JsonWriter& w, const Flag& f) {
  w.out() += '{';
  w.Key("Name", true);
  w.Text(f.Name);
  w.Key("Description", false);
  w.Text(f.Description);
  w.Key("HasValue", false);
  w.Bool(f.HasValue);
  w.Key("Hidden", false);
  w.Bool(f.Hidden);
  w.out() += '}';
}

void WriteCommand(JsonWriter& w, const Command& c) {
  w.out() += '{';
  w.Key("Namespace", true);
  w.Text(c.Namespace);
  w.Key("Name", false);
  w.Text(c.Name);
  w.Key("Alias", false);
  w.Text(c.Alias);
  w.Key("Aliases", false);
  WriteTexts(w, c.Aliases);
  w.Key("Description", false);
  w.Text(c.Description);
  w.Key("Usage", false);
  w.Text(c.Usage);
  w.Key("Flags", false);
  WriteRecords(w, c.Flags, WriteFlag);
  w.Key("Hidden", false);
  w.Bool(c.Hidden);
  w.Key("Stage", false);
  w.Text(c.Stage);
  w.out() += '}';
}

std::vector<std::string> WithAliases(const std::string& name, const OptionalList<std::string>& aliases) {
  std::vector<std::string> names{name};
  if (aliases) names.insert(names.end(), aliases->begin(), aliases->end());
  return names;
}

FormattedRecord RecordOf(const VersionType& v, unsigned forms) {
  return RecordText("plugin.VersionType", forms)
      .Int("Major", v.Major)
      .Int("Minor", v.Minor)
      .Int("Build", v.Build)
      .Done();
}

FormattedRecord RecordOf(const Namespace& n, unsigned forms) {
  return RecordText("plugin.Namespace", forms)
      .Text("ParentName", n.ParentName)
      .Text("Name", n.Name)
      .Texts("Aliases", n.Aliases)
      .Text("Description", n.Description)
      .Text("Stage", n.Stage)
      .Done();
}

FormattedRecord RecordOf(const Flag& f, unsigned forms) {
  return RecordText("plugin.Flag", forms)
      .Text("Name", f.Name)
      .Text("Description", f.Description)
      .Bool("HasValue", f.HasValue)
      .Bool("Hidden", f.Hidden)
      .Done();
}

FormattedRecord RecordOf(const Command& c, unsigned forms) {
  return RecordText("plugin.Command", forms)
      .Text("Namespace", c.Namespace)
      .Text("Name", c.Name)
      .Text("Alias", c.Alias)
      .Texts("Aliases", c.Aliases)
      .Text("Description", c.Description)
      .Text("Usage", c.Usage)
      .Records("Flags", "plugin.Flag", c.Flags)
      .Bool("Hidden", c.Hidden)
      .Text("Stage", c.Stage)
      .Done();
}

FormattedRecord RecordOf(const PluginMetadata& m, unsigned forms) {
  return RecordText("plugin.PluginMetadata", forms)
      .Text("Name", m.Name)
      .Texts("Aliases", m.Aliases)
      .Field("Version", RecordOf(m.Version, forms))
      .Field("MinCliVersion", RecordOf(m.MinCliVersion, forms))
      .Records("Namespaces", "plugin.Namespace", m.Namespaces)
      .Records("Commands", "plugin.Command", m.Commands)
      .Field("SDKVersion", RecordOf(m.SDKVersion, forms))
      .Bool("DelegateBashCompletion", m.DelegateBashCompletion)
      .Done();
}

}  // namespace

std::string VersionType::String() const { return Sprintf("%d.%d.%d", Major, Minor, Build); }

FormattedRecord VersionType::ToRecord() const { return RecordOf(*this, kAllForms); }

std::vector<std::string> Namespace::NameAndAliases() const { return WithAliases(Name, Aliases); }

FormattedRecord Namespace::ToRecord() const { return RecordOf(*this, kAllForms); }

FormattedRecord Flag::ToRecord() const { return RecordOf(*this, kAllForms); }

std::vector<std::string> Command::NameAndAliases() const {
  if ((!Aliases || Aliases->empty()) && !Alias.empty()) return {Name, Alias};
  return WithAliases(Name, Aliases);
}

FormattedRecord Command::ToRecord() const { return RecordOf(*this, kAllForms); }

std::vector<std::string> PluginMetadata::NameAndAliases() const { return WithAliases(Name, Aliases); }

FormattedRecord PluginMetadata::ToRecord() const { return RecordOf(*this, kAllForms); }

std::string NamedText(const PluginMetadata& metadata) { return RecordOf(metadata, kNamed).withNames; }

std::string EncodeMetadata(const PluginMetadata& m) {
  JsonWriter w;
  w.out().reserve(std::size_t{32} * 1024);
  w.out() += '{';
  w.Key("Name", true);
  w.Text(m.Name);
  w.Key("Aliases", false);
  WriteTexts(w, m.Aliases);
  w.Key("Version", false);
  WriteVersion(w, m.Version);
  w.Key("MinCliVersion", false);
  WriteVersion(w, m.MinCliVersion);
  w.Key("Namespaces", false);
  WriteRecords(w, m.Namespaces, WriteNamespace);
  w.Key("Commands", false);
  WriteRecords(w, m.Commands, WriteCommand);
  w.Key("SDKVersion", false);
  WriteVersion(w, m.SDKVersion);
  w.Key("DelegateBashCompletion", false);
  w.Bool(m.DelegateBashCompletion);
  w.out() += '}';
  return std::move(w.out());
}

}  // namespace sdk::plugin
