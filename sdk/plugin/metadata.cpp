/*
 * Turns plug-in metadata records into the host's compact JSON answer and into three readable text
 * forms. One Members overload per record type names the fields in order. JsonWriter and RecordText
 * are both visitors handed to it, so the JSON and the text list the same fields in the same order.
 * RecordText builds only the forms a bitmask asks for and recurses through RecordOf for nested
 * records and record lists; JsonWriter recurses through Record. The public ToRecord, NamedText and
 * EncodeMetadata are thin entries over these two.
 */
#include "sdk/plugin/metadata.h"

#include <string_view>

#include "sdk/format/json_string.h"

namespace sdk::plugin {
namespace {

// Which of the three text forms a RecordText builds.
enum Form : unsigned { kPlain = 1, kNamed = 2, kDetailed = 4, kAllForms = kPlain | kNamed | kDetailed };

// Each record's members in field order, named once for the JSON answer and
// the text forms alike.
template <class V>
void Members(const VersionType& v, V& visit) {
  // Adding a field needs one line in its record's Members overload; the JSON and every text form
  // then pick it up in that position.
  visit("Major", v.Major);
  visit("Minor", v.Minor);
  visit("Build", v.Build);
}
template <class V>
void Members(const Namespace& n, V& visit) {
  visit("ParentName", n.ParentName);
  visit("Name", n.Name);
  visit("Aliases", n.Aliases);
  visit("Description", n.Description);
  visit("Stage", n.Stage);
}
template <class V>
void Members(const Flag& f, V& visit) {
  visit("Name", f.Name);
  visit("Description", f.Description);
  visit("HasValue", f.HasValue);
  visit("Hidden", f.Hidden);
}
template <class V>
void Members(const Command& c, V& visit) {
  visit("Namespace", c.Namespace);
  visit("Name", c.Name);
  visit("Alias", c.Alias);
  visit("Aliases", c.Aliases);
  visit("Description", c.Description);
  visit("Usage", c.Usage);
  visit("Flags", c.Flags);
  visit("Hidden", c.Hidden);
  visit("Stage", c.Stage);
}
template <class V>
void Members(const PluginMetadata& m, V& visit) {
  visit("Name", m.Name);
  visit("Aliases", m.Aliases);
  visit("Version", m.Version);
  visit("MinCliVersion", m.MinCliVersion);
  visit("Namespaces", m.Namespaces);
  visit("Commands", m.Commands);
  visit("SDKVersion", m.SDKVersion);
  visit("DelegateBashCompletion", m.DelegateBashCompletion);
}

// The type names "%T" and "%#v" print.
template <class T>
constexpr const char* kTypeName = nullptr;
// These names head each %#v record and each %#v record list, as in
// []plugin.Flag{plugin.Flag{...}}.
template <>
constexpr const char* kTypeName<VersionType> = "plugin.VersionType";
template <>
constexpr const char* kTypeName<Namespace> = "plugin.Namespace";
template <>
constexpr const char* kTypeName<Flag> = "plugin.Flag";
template <>
constexpr const char* kTypeName<Command> = "plugin.Command";
template <>
constexpr const char* kTypeName<PluginMetadata> = "plugin.PluginMetadata";

// Declared ahead because RecordText's list and nested-record overloads call it, while its
// definition needs the complete RecordText.
template <class T>
FormattedRecord RecordOf(const T& record, unsigned forms);

// Builds the text forms of a record field by field, as Go prints structs:
// %v "{a b}", %+v "{A:a B:b}", %#v "pkg.T{A:"a", B:"b"}". The metadata
// command prints one form of a large record, so only the forms asked for are
// built.
class RecordText {
 public:
  RecordText(std::string typeName, unsigned forms) : typeName_(std::move(typeName)), forms_(forms) {}

  void operator()(const std::string& name, const std::string& value) {
    // The quoted copy is built only when %#v is asked for, since %v and %+v print the raw text.
    Append(name, value, value, (forms_ & kDetailed) != 0 ? Quote(value) : std::string());
  }
  void operator()(const std::string& name, int value) {
    std::string text = std::to_string(value);
    Append(name, text, text, text);
  }
  void operator()(const std::string& name, bool value) {
    std::string text = value ? "true" : "false";
    Append(name, text, text, text);
  }
  void operator()(const std::string& name, const OptionalList<std::string>& values) {
    // The two readable forms of a string list do not differ, so only plain is built and it is
    // passed for both.
    FormattedRecord list{"[", "[", "", ""};
    if (!values) {
      // An absent list reads [] in %v and %+v, just like an empty one; only %#v tells them apart,
      // as []string(nil) against []string{}.
      list.detailed = "[]string(nil)";
    } else {
      const bool detailed = (forms_ & kDetailed) != 0;
      if (detailed) list.detailed = "[]string{";
      for (std::size_t i = 0; i < values->size(); ++i) {
        if (i > 0) list.plain += ' ';
        list.plain += (*values)[i];
        // Elements are space-separated in the readable forms and quoted with ", " between them in
        // %#v, so a and b give [a b] and []string{"a", "b"}.
        if (detailed) list.detailed.append(i > 0 ? ", " : "").append(Quote((*values)[i]));
      }
      if (detailed) list.detailed += "}";
    }
    list.plain += "]";
    Append(name, list.plain, list.plain, list.detailed);
  }
  template <class T>
  void operator()(const std::string& name, const OptionalList<T>& values) {
    const std::string elementType = kTypeName<T>;
    FormattedRecord list{"[", "[", "", ""};
    if (!values) {
      list.detailed = "[]" + elementType + "(nil)";
    } else {
      list.detailed = "[]" + elementType + "{";
      for (std::size_t i = 0; i < values->size(); ++i) {
        // Each element is built with the same mask, so a large list printed in one form never
        // builds the other two for its elements.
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
    Append(name, list.plain, list.withNames, list.detailed);
  }
  template <class T>
  void operator()(const std::string& name, const T& record) {
    // A nested record keeps its own braces in every form, e.g. Version:{Major:1 Minor:2 Build:3}
    // in %+v.
    FormattedRecord value = RecordOf(record, forms_);
    Append(name, value.plain, value.withNames, value.detailed);
  }

  FormattedRecord Done() const {
    FormattedRecord done;
    // Forms outside the mask stay empty; typeName is set whatever was asked, so %T always has it.
    if ((forms_ & kPlain) != 0) done.plain = "{" + plain_ + "}";
    if ((forms_ & kNamed) != 0) done.withNames = "{" + named_ + "}";
    if ((forms_ & kDetailed) != 0) done.detailed = typeName_ + "{" + detailed_ + "}";
    done.typeName = typeName_;
    return done;
  }

 private:
  void Append(const std::string& name, const std::string& plain, const std::string& named,
              const std::string& detailed) {
    // Separators go into every buffer, but Done reads only the buffers of the forms asked for.
    if (!first_) {
      plain_ += " ";
      named_ += " ";
      detailed_ += ", ";
    }
    first_ = false;
    if ((forms_ & kPlain) != 0) plain_ += plain;
    // %+v and %#v put each value after its field name and a colon; %v gives the value alone.
    if ((forms_ & kNamed) != 0) named_.append(name).append(1, ':').append(named);
    if ((forms_ & kDetailed) != 0) detailed_.append(name).append(1, ':').append(detailed);
  }

  std::string typeName_;
  unsigned forms_;
  bool first_ = true;
  std::string plain_, named_, detailed_;
};

template <class T>
FormattedRecord RecordOf(const T& record, unsigned forms) {
  RecordText text(kTypeName<T>, forms);
  Members(record, text);
  return text.Done();
}

// Writes the metadata answer directly: the records are small and fixed, and
// the answer escapes "<", ">" and "&" too, as the host's own encoder writes
// them.
class JsonWriter {
 public:
  std::string& out() { return out_; }

  template <class T>
  void operator()(std::string_view key, const T& value) {
    // first_ records whether the current object has a member yet, so a comma goes before every
    // member but the first.
    if (!first_) out_ += ',';
    first_ = false;
    out_ += '"';
    out_.append(key);
    out_ += "\":";
    Value(value);
  }

  template <class T>
  void Record(const T& record) {
    out_ += '{';
    // A nested record starts a fresh object; first_ is set false afterward because that record was
    // itself the value of an outer member, so the outer object's next member needs a comma, as in
    // "Version":{...},"MinCliVersion".
    first_ = true;
    Members(record, *this);
    first_ = false;
    out_ += '}';
  }

 private:
  void Value(const std::string& text) { AppendJSONString(out_, text, JSONEscape::kHTMLSafe); }
  void Value(int value) { out_ += std::to_string(value); }
  void Value(bool value) { out_ += value ? "true" : "false"; }
  template <class T>
  void Value(const OptionalList<T>& values) {
    // An absent list is null and an empty one is [], which keeps the two apart on the wire.
    if (!values) {
      out_ += "null";
      return;
    }
    out_ += '[';
    for (std::size_t i = 0; i < values->size(); ++i) {
      // Commas between elements are written here, since list elements are not visited under keys.
      if (i > 0) out_ += ',';
      Value((*values)[i]);
    }
    out_ += ']';
  }
  template <class T>
  void Value(const T& record) {
    // Any type without a Value overload above is written as a nested object through its Members.
    Record(record);
  }

  std::string out_;
  bool first_ = true;
};

std::vector<std::string> WithAliases(const std::string& name, const OptionalList<std::string>& aliases) {
  // The name always comes first; an absent Aliases list adds nothing.
  std::vector<std::string> names{name};
  if (aliases) names.insert(names.end(), aliases->begin(), aliases->end());
  return names;
}

}  // namespace

std::string VersionType::String() const { return Sprintf("%d.%d.%d", Major, Minor, Build); }

// Each ToRecord builds all three forms, for callers that may print any of them.
FormattedRecord VersionType::ToRecord() const { return RecordOf(*this, kAllForms); }

std::vector<std::string> Namespace::NameAndAliases() const { return WithAliases(Name, Aliases); }

FormattedRecord Namespace::ToRecord() const { return RecordOf(*this, kAllForms); }

FormattedRecord Flag::ToRecord() const { return RecordOf(*this, kAllForms); }

std::vector<std::string> Command::NameAndAliases() const {
  // The single Alias is used only when Aliases is absent or empty; a non-empty Aliases list wins
  // and Alias is dropped, so Alias l with Aliases ls gives list, ls.
  if ((!Aliases || Aliases->empty()) && !Alias.empty()) return {Name, Alias};
  return WithAliases(Name, Aliases);
}

FormattedRecord Command::ToRecord() const { return RecordOf(*this, kAllForms); }

std::vector<std::string> PluginMetadata::NameAndAliases() const { return WithAliases(Name, Aliases); }

FormattedRecord PluginMetadata::ToRecord() const { return RecordOf(*this, kAllForms); }

// Builds the named form alone, so the other forms of a large record are never made.
std::string NamedText(const PluginMetadata& metadata) { return RecordOf(metadata, kNamed).withNames; }

std::string EncodeMetadata(const PluginMetadata& m) {
  JsonWriter w;
  // Reserving 32 KiB up front means the string need not regrow until the answer passes that size.
  w.out().reserve(std::size_t{32} * 1024);
  w.Record(m);
  // Moving out of the writer hands over its buffer instead of copying it.
  return std::move(w.out());
}

}  // namespace sdk::plugin
