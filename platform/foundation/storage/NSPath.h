#pragma once
// The path operations of NSString, on UTF-8 paths with '/' separators.

#include <string>
#include <string_view>
#include <vector>

struct NSPath {
    // "a" + "b" -> "a/b"; "a/" + "/b" -> "a/b"; "" + "b" -> "b"; "/" + "b" -> "/b". Runs of
    // slashes collapse and a trailing slash is dropped (except for the root).
    static std::string stringByAppendingPathComponent(std::string_view path, std::string_view component);
    // "/tmp/scratch.tiff" -> "scratch.tiff"; "/tmp/lock/" -> "lock"; "/" -> "/"; "" -> "".
    static std::string lastPathComponent(std::string_view path);
    // "/tmp/scratch.tiff" -> "tiff"; "/tmp/scratch" -> ""; ".profile" -> "" (a leading dot
    // starts the name, not an extension).
    static std::string pathExtension(std::string_view path);
    // "/tmp/scratch.tiff" -> "/tmp"; "/tmp/" -> "/"; "/tmp" -> "/"; "/" -> "/"; "name" -> "".
    static std::string stringByDeletingLastPathComponent(std::string_view path);
    // "/tmp/scratch.tiff" -> "/tmp/scratch"; "/tmp/" -> "/tmp"; ".profile" -> ".profile".
    static std::string stringByDeletingPathExtension(std::string_view path);
    // "name" + "plist" -> "name.plist"; an empty extension leaves the path as it is.
    static std::string stringByAppendingPathExtension(std::string_view path, std::string_view extension);
    // "/tmp/a/b" -> {"/", "tmp", "a", "b"}; "a/b/" -> {"a", "b"}.
    static std::vector<std::string> pathComponents(std::string_view path);
    // Collapses repeated slashes and drops a trailing one (the root stays "/").
    static std::string standardized(std::string_view path);
};
