// The built-in key set: the keys of a run without a login and the keys a new store is sealed
// with. Upper-case hex, in the order of the key-set slots.
#pragma once

inline constexpr const char* kDefaultKeyHex[10] = {
    "3A7F1C9B5E2D8046",                                  // "DES  ECB"
    "9C41E07B2F5D36A8",                                  // "DES  CBC"
    "5B8E2A0F7C3D9164",                                  // "DES  IV"
    "6F2B9D417E05C38A1D94B7E260F35C8B",                  // "DES3 ECB EDE"
    "A45E0C9F3B7D261884F1D6B0E93A7C25",                  // "DES3 CBC EDE"
    "2C8F5A17E09D4B63F1A736C05E82D9B4470B9E3C6A15D8F2",  // "DES3 ECB EEE"
    "D93A06F4B1E7582C6F0D4A93E8B1275C03F9A6D7248E1B5C",  // "DES3 CBC EEE"
    "E1C4A7093F6B2D58",                                  // "BF   IV"
    "B1BD1F92F6C1B00C9A1F65C568466D35C5AF59251EFB017A968131EDFBD1C8A860A0A3D6D323DD7E7FE9CF"
    "FDDC0E15148FB549FB3A5AA760",  // "BF   ECB"
    "AED2B315A1C391407EAF1603E44EF6302D395ED14ADB20C664E4A9B5E3C8339224A057F6E1959C6D3F8313"
    "073D0E858C4C60F9DB68D70AA1",  // "BF   CBC"
};
