#include "recio/windows_names.h"

#include <windows.h>

#include <cstdint>

namespace recio {
namespace {

bool ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool ascii(std::wstring_view s) {
  for (wchar_t c : s)
    if (c >= 0x80) return false;
  return true;
}

std::wstring decode(UINT code_page, std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int n = MultiByteToWideChar(code_page, 0, bytes.data(), size, nullptr, 0);
  if (n <= 0) return std::wstring(bytes.begin(), bytes.end());  // no such code page: byte by byte
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(code_page, 0, bytes.data(), size, w.data(), n);
  return w;
}

// The code page's bytes of every character, or nothing when one of them has none (no best fit: a
// character is never replaced by a look-alike).
bool encode(UINT code_page, std::wstring_view wide, std::string& out) {
  out.clear();
  if (wide.empty()) return true;
  const int size = static_cast<int>(wide.size());
  BOOL defaulted = FALSE;
  // UTF-8 (also as the ANSI code page) takes neither the flag nor the question.
  const bool utf8 = code_page == CP_UTF8 || (code_page == CP_ACP && GetACP() == CP_UTF8);
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL* asked = utf8 ? nullptr : &defaulted;
  const int n = WideCharToMultiByte(code_page, flags, wide.data(), size, nullptr, 0, nullptr, asked);
  if (n <= 0 || defaulted) return false;
  out.resize(static_cast<std::size_t>(n));
  WideCharToMultiByte(code_page, flags, wide.data(), size, out.data(), n, nullptr, asked);
  return !defaulted;
}

bool starts_with_ci(std::wstring_view s, std::wstring_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    wchar_t c = s[i];
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool equals_ci(std::wstring_view s, std::wstring_view upper) {
  return s.size() == upper.size() && starts_with_ci(s, upper);
}

}  // namespace

// Well-formed UTF-8 (Unicode's table 3-7): no overlong form, no surrogate, nothing beyond U+10FFFF.
bool valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = 0;
    std::uint32_t cp = 0, least = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2, cp = c & 0x1Fu, least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3, cp = c & 0x0Fu, least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4, cp = c & 0x07u, least = 0x10000;
    } else {
      return false;
    }
    if (bytes.size() - i < len) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const unsigned char cc = static_cast<unsigned char>(bytes[i + k]);
      if ((cc & 0xC0u) != 0x80u) return false;
      cp = (cp << 6) | (cc & 0x3Fu);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

std::wstring wide_name(std::string_view bytes) {
  if (ascii(bytes)) return std::wstring(bytes.begin(), bytes.end());
  return decode(valid_utf8(bytes) ? CP_UTF8 : CP_ACP, bytes);
}

std::string name_bytes(std::wstring_view wide) {
  if (ascii(wide)) {
    std::string s(wide.size(), '\0');
    for (std::size_t i = 0; i < wide.size(); ++i) s[i] = static_cast<char>(wide[i]);
    return s;
  }
  std::string out;
  if (encode(CP_ACP, wide, out) && wide_name(out) == wide) return out;
  encode(CP_UTF8, wide, out);  // an unpaired surrogate becomes U+FFFD: no file has such a name here
  return out;
}

std::string typed_name_bytes(std::string_view line) {
  if (ascii(line) || valid_utf8(line)) return std::string(line);
  UINT code_page = GetConsoleCP();
  if (code_page == 0) code_page = GetOEMCP();  // no console: what one would start with
  return name_bytes(decode(code_page, line));
}

std::wstring full_path(const std::wstring& wide) {
  std::wstring full(MAX_PATH, L'\0');
  for (int tries = 0; tries < 3; ++tries) {
    const DWORD n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return wide;
    if (n < full.size()) {
      full.resize(n);
      return full;
    }
    full.resize(n);  // n counts the final NUL here: room for it
  }
  return wide;
}

bool is_device(const std::wstring& wide, const std::wstring& full) {
  if (equals_ci(wide, L"CONIN$") || equals_ci(wide, L"CONOUT$")) return true;
  if (!full.starts_with(L"\\\\.\\")) return false;
  return full.find(L'\\', 4) == std::wstring::npos;
}

std::wstring system_path(std::string_view bytes) {
  std::wstring wide = wide_name(bytes);
  // Names already in the system's own forms (\\?\C:\..., \\.\COM1) are taken as they are.
  if (wide.empty() || wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\")) return wide;
  const std::wstring full = full_path(wide);
  if (full.size() < MAX_PATH || is_device(wide, full)) return wide;
  if (full.size() > 2 && full[1] == L':' && full[2] == L'\\') return L"\\\\?\\" + full;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return wide;
}

}  // namespace recio
