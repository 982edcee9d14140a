// Deck file parser and the built-in deck.
#include "deck.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

namespace omrsim {

namespace {

// Ceiling on a deck file's size, checked by LoadDeckFile after each chunk, so an oversized file is
// refused before any parsing.
constexpr std::size_t kMaxDeckFileBytes = 4 * 1024 * 1024;

// Splits on any run of whitespace; a blank string gives no words, which the handlers treat as
// missing arguments.
std::vector<std::string> SplitWords(const std::string& s) {
  std::vector<std::string> words;
  std::istringstream in(s);
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

// Succeeds only when from_chars consumes the whole word and the value lies in lo..hi inclusive, so
// "12x", "" and out-of-range numbers all give nothing.
std::optional<long> ParseDecimal(const std::string& s, long lo, long hi) {
  long v = 0;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 10);
  if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return std::nullopt;
  return v;
}

// One or two hex digits with no prefix: "7", "0f" and "FF" pass, "100" and "0x1" fail; two digits
// never exceed 255, so the cast loses nothing.
std::optional<uint8_t> ParseHexByte(const std::string& s) {
  if (s.empty() || s.size() > 2) return std::nullopt;
  unsigned v = 0;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return static_cast<uint8_t>(v);
}

// Text escapes: \\ and \xHH; everything else is taken as written.
std::optional<std::string> Unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    // The index skips the second backslash so it is not read as the start of another escape.
    if (i + 1 < s.size() && s[i + 1] == '\\') {
      out += '\\';
      ++i;
    } else if (i + 3 < s.size() && s[i + 1] == 'x') {
      // "\x41" adds the byte 0x41, and the index moves past all four characters.
      const auto b = ParseHexByte(s.substr(i + 2, 2));
      if (!b) return std::nullopt;
      out += static_cast<char>(*b);
      i += 3;
    } else {
      // A backslash followed by anything else makes the whole string invalid.
      return std::nullopt;
    }
  }
  return out;
}

// Builds one deck line by line; each handler returns false through Fail, and Run stops at the
// first bad line with error_ already set.
class Parser {
 public:
  explicit Parser(uint64_t seed) : seed_(seed) {}

  std::variant<Deck, DeckError> Run(const std::string& text) {
    std::istringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
      ++line_no_;
      // Drops a trailing carriage return so CRLF files parse like LF ones.
      if (!raw.empty() && raw.back() == '\r') raw.pop_back();
      if (!Line(raw)) return error_;
    }
    // A text of only comments or blank lines is refused; the error carries the last line number
    // read.
    if (deck_.cards.empty()) {
      Fail("the deck holds no card");
      return error_;
    }
    // Each card's seed depends on the run seed and the card's position: seed 5 gives card 0 the
    // seed 5*1000003+1 = 5000016 and card 1 the seed 5000017; the product wraps modulo 2^64.
    for (std::size_t i = 0; i < deck_.cards.size(); ++i) deck_.cards[i].seed = seed_ * 1000003ULL + i + 1;
    return deck_;
  }

 private:
  bool Fail(const std::string& message) {
    error_ = DeckError{line_no_, message};
    return false;
  }

  // Keywords apply to the last card opened by "card"; null before the first.
  Card* Current() { return deck_.cards.empty() ? nullptr : &deck_.cards.back(); }

  bool Line(const std::string& raw) {
    std::size_t start = 0;
    while (start < raw.size() && std::isspace(static_cast<unsigned char>(raw[start]))) ++start;
    // Leading whitespace is ignored; blank lines and lines starting with '#' are skipped.
    if (start == raw.size() || raw[start] == '#') return true;
    const std::string line = raw.substr(start);
    // The keyword ends at the first space or tab; rest keeps everything after that one separator,
    // which "string" uses as written and the other keywords split into words.
    const std::size_t space = line.find_first_of(" \t");
    const std::string key = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    const auto words = SplitWords(rest);

    if (key == "card") {
      // Checked before the card is added, so the deck never exceeds kMaxDeckCards.
      if (deck_.cards.size() >= kMaxDeckCards) return Fail("more than 1000 cards");
      // The new card starts from the Card defaults and may take its status on the same line.
      deck_.cards.emplace_back();
      if (words.size() > 1) return Fail("card takes at most one status");
      if (words.size() == 1) return Status(words[0]);
      return true;
    }
    // Every keyword other than "card" edits the current card, so one must exist.
    if (!Current()) return Fail("'" + key + "' before the first 'card'");
    if (key == "status") {
      if (words.size() != 1) return Fail("status needs one hexadecimal byte");
      return Status(words[0]);
    }
    if (key == "string") return Text(rest);
    if (key == "lines") {
      // A missing, extra or non-numeric argument falls through to the same error as an
      // out-of-range number.
      const auto n = words.size() == 1 ? ParseDecimal(words[0], 0, kMaxCardLines) : std::nullopt;
      if (!n) return Fail("lines needs a number 0-255");
      Current()->lines = static_cast<int>(*n);
      return true;
    }
    if (key == "gray") return Gray(words);
    if (key == "curve") return Curve(words);
    if (key == "zeros") return Zeros(words);
    return Fail("unknown keyword '" + key + "'");
  }

  bool Status(const std::string& word) {
    const auto b = ParseHexByte(word);
    if (!b) return Fail("status '" + word + "' is not a hexadecimal byte");
    Current()->status = *b;
    return true;
  }

  bool Text(const std::string& rest) {
    std::string trimmed = rest;
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) trimmed.pop_back();
    const auto text = Unescape(trimmed);
    if (!text) return Fail("bad escape in string (use \\\\ or \\xHH)");
    // The limit applies to the unescaped text, so "\x41" counts as one byte.
    if (text->size() > kMaxCardText) return Fail("string longer than 4000 bytes");
    Current()->text = *text;
    return true;
  }

  bool Gray(const std::vector<std::string>& words) {
    if (words.size() < 2) return Fail("gray needs a line number and levels");
    const auto line = ParseDecimal(words[0], 1, kMaxCardLines);
    if (!line) return Fail("gray line must be 1-255");
    // Counts levels only, not the line number before them.
    if (words.size() - 1 > static_cast<std::size_t>(kDataChannels)) return Fail("gray takes at most 46 levels");
    // Zero-initialized, so channels given no level read 0; a later gray for the same line replaces
    // the whole line.
    GrayLine levels{};
    for (std::size_t i = 1; i < words.size(); ++i) {
      const auto b = ParseHexByte(words[i]);
      if (!b) return Fail("gray level '" + words[i] + "' is not a hexadecimal byte");
      levels[i - 1] = *b;
    }
    Current()->gray[static_cast<int>(*line)] = levels;
    return true;
  }

  std::optional<long> Num(const std::string& w, long lo, long hi) { return ParseDecimal(w, lo, hi); }

  // 1..48, D (47), S (48); "*" (every channel) gives 0.
  static std::optional<int> ChannelWord(const std::string& w) {
    if (w == "D") return 47;
    if (w == "S") return 48;
    if (w == "*") return 0;
    // Numbers 47 and 48 are accepted as well as D and S.
    const auto n = ParseDecimal(w, 1, kAllChannels);
    if (!n) return std::nullopt;
    return static_cast<int>(*n);
  }

  bool Zeros(const std::vector<std::string>& w) {
    // Exactly three words are needed. Example: "zeros * 100 199" zeroes samples 100..199 of every
    // channel.
    const auto channel = w.size() == 3 ? ChannelWord(w[0]) : std::nullopt;
    if (!channel) return Fail("zeros needs a channel (1-48, D, S or *) and two sample numbers");
    const auto first = Num(w[1], 0, kMaxCurveSamples - 1), last = Num(w[2], 0, kMaxCurveSamples - 1);
    if (!first || !last || *first > *last) return Fail("zeros: samples 0-8191, the first not after the last");
    // Runs are appended in file order, not merged.
    Current()->zeros.push_back(ZeroRun{*channel, static_cast<int>(*first), static_cast<int>(*last)});
    return true;
  }

  bool Curve(const std::vector<std::string>& w) {
    if (w.size() < 2) return Fail("curve needs a channel and a shape");
    const auto channel_word = ChannelWord(w[0]);
    if (!channel_word) return Fail("curve channel must be 1-48, D, S or *");
    std::optional<int> channel;
    // "*" gives 0 and leaves channel empty, so the recipe becomes the card's default curve.
    if (*channel_word != 0) channel = *channel_word;
    CurveRecipe recipe;
    const std::string& shape = w[1];
    const std::size_t args = w.size() - 2;
    auto sample_count = [&](std::size_t at) { return Num(w[at], 1, kMaxCurveSamples); };
    auto level = [&](std::size_t at) { return Num(w[at], 0, 255); };
    if (shape == "hex") {
      recipe.shape = CurveShape::kHex;
      // For hex, each word after the shape is one sample, and the sample count is how many were
      // given.
      if (args == 0 || args > static_cast<std::size_t>(kMaxCurveSamples)) return Fail("hex curve needs 1-8192 samples");
      for (std::size_t i = 2; i < w.size(); ++i) {
        const auto b = ParseHexByte(w[i]);
        if (!b) return Fail("curve sample '" + w[i] + "' is not a hexadecimal byte");
        recipe.values.push_back(*b);
      }
      recipe.samples = static_cast<int>(recipe.values.size());
    } else {
      // Every other shape takes the sample count as its first argument.
      if (args < 1) return Fail("curve " + shape + " needs a sample count");
      const auto n = sample_count(2);
      if (!n) return Fail("curve sample count must be 1-8192");
      recipe.samples = static_cast<int>(*n);
      if (shape == "flat" || shape == "ramp" || shape == "noise") {
        // flat takes the count and one level, ramp and noise the count and two: "curve 5 ramp 100
        // 0 255" gives samples 100, a 0, b 255; flat leaves b at 0.
        const std::size_t want = shape == "flat" ? 2 : 3;
        if (args != want) return Fail("curve " + shape + " takes " + std::to_string(want) + " numbers");
        recipe.shape = shape == "flat" ? CurveShape::kFlat : shape == "ramp" ? CurveShape::kRamp : CurveShape::kNoise;
        const auto a = level(3);
        const auto b = want == 3 ? level(4) : std::optional<long>(0);
        if (!a || !b) return Fail("curve levels must be 0-255");
        recipe.a = static_cast<int>(*a);
        recipe.b = static_cast<int>(*b);
      } else if (shape == "sine") {
        if (args != 4) return Fail("curve sine takes: samples mid amplitude period");
        // Example: "curve 2 sine 1000 128 100 250" stores mid 128, amplitude 100 and period 250 in
        // a, b and c.
        const auto mid = level(3), amp = level(4), period = Num(w[5], 1, kMaxCurveSamples);
        if (!mid || !amp || !period) return Fail("curve sine: mid and amplitude 0-255, period 1-8192");
        recipe.shape = CurveShape::kSine;
        recipe.a = static_cast<int>(*mid);
        recipe.b = static_cast<int>(*amp);
        recipe.c = static_cast<int>(*period);
      } else if (shape == "points") {
        if (args < 2) return Fail("curve points needs at least one x:y point");
        recipe.shape = CurveShape::kPoints;
        for (std::size_t i = 3; i < w.size(); ++i) {
          const std::size_t colon = w[i].find(':');
          if (colon == std::string::npos) return Fail("point '" + w[i] + "' is not x:y");
          // x must lie within the sample count parsed just before, 0..samples-1.
          const auto x = Num(w[i].substr(0, colon), 0, recipe.samples - 1);
          const auto y = Num(w[i].substr(colon + 1), 0, 255);
          if (!x || !y) return Fail("point '" + w[i] + "': x must lie in the curve, y 0-255");
          // x must rise strictly, so a repeated x is refused too.
          if (!recipe.points.empty() && *x <= recipe.points.back().first) return Fail("points must ascend in x");
          recipe.points.emplace_back(static_cast<int>(*x), static_cast<int>(*y));
        }
      } else {
        return Fail("unknown curve shape '" + shape + "'");
      }
    }
    // A later curve for the same channel, or a later "curve *", replaces the earlier one.
    if (channel) Current()->curves[*channel] = recipe;
    else Current()->default_curve = recipe;
    return true;
  }

  uint64_t seed_;
  int line_no_ = 0;
  Deck deck_;
  DeckError error_;
};

}  // namespace

// Each call uses a fresh Parser, so nothing carries over between decks.
std::variant<Deck, DeckError> ParseDeck(const std::string& text, uint64_t seed) {
  return Parser(seed).Run(text);
}

std::variant<Deck, DeckError> LoadDeckFile(const std::string& path, uint64_t seed) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return DeckError{0, "cannot open the file"};
  std::string text;
  char chunk[65536];
  // read fails on the last short chunk but still sets gcount, so the gcount test keeps those
  // bytes; the loop ends when a read yields nothing.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxDeckFileBytes) return DeckError{0, "file larger than 4 MiB"};
  }
  return ParseDeck(text, seed);
}

Deck DefaultDeck(uint64_t seed) {
  static const char* const kDefault =
      "card 30\n"
      "string 10001 ABCDABCDAB CDBADCBAAD 0123456789\n"
      "lines 51\n"
      "card 30\n"
      "string 10002 DCBADCBADC ABCDABCDAB 9876543210\n"
      "lines 51\n"
      "card 30\n"
      "string 10003 AAAABBBBCC CCDDDDAAAA 1357924680\n"
      "lines 51\n";
  // std::get throws if the fixed text does not parse into a Deck; it makes three cards with status
  // 30 and 51 lines.
  return std::get<Deck>(ParseDeck(kDefault, seed));
}

std::string FormatDeckError(const std::string& source, const DeckError& error) {
  if (error.line == 0) return source + ": " + error.message;
  return source + ":" + std::to_string(error.line) + ": " + error.message;
}

}  // namespace omrsim
