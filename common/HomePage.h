#pragma once

// The maker's web page, opened by the "Quillora Home" labels of the stub's windows and by the
// About box, and the support address the About box offers.
inline constexpr char kQuilloraHomePage[] = "https://quillora.example.org/";
inline constexpr char kQuilloraSupportAddress[] = "support@quillora.example.org";
