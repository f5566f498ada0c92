// Keeps the support library non-empty until the generators land.
namespace kestrin::bench { }
