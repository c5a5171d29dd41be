#pragma once

// The page of the product's maker that the "Quillora Home" labels of the stub's windows open.
inline constexpr char kQuilloraHomePage[] = "https://quillora.example.org/";
