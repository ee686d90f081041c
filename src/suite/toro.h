// The randomised layering and velocities of a site by the model of Toro (1995): G. R. Toro,
// "Probabilistic models of site velocity profiles for generic and site-specific ground-motion
// amplification studies", Technical Report 779574, Brookhaven National Laboratory, 1995 (the eight
// parameter sets of its tables as restated by the issue of this command). Pure: no I/O.
//
//   realise(base, options, 7, 51)  -> realisation 51 of seed 7: its layers (thickness, Vs, density,
//                                     damping, the base layer each took its values from); the same
//                                     for the same (seed, number) whatever else is realised
//   base of 3 layers over 24.5 m, --layering keep -> 3 layers, thicknesses as the base's, Vs varied
//   --layering toro -> boundaries at 0 < z1 < z2 < ... < 24.5 m, on average 1.74 in the top 10 m
//   a base of 1e30 m, toro  -> error "a realisation would have more than 9999 layers down to 1e+30 m
//                              (35891.32178105453 boundaries on average)"
//
// Layering (Toro 1995, the non-homogeneous Poisson process of boundaries):
//   rate lambda(z) = c3 (z + c1)^c2 per metre, c1 = 10.86 m, c2 = -0.89, c3 = 1.98
//   integrated  Lambda(z) = c3 / (c2 + 1) [(z + c1)^(c2 + 1) - c1^(c2 + 1)]
//   a boundary at each z_k = Lambda^-1(S_k) = [(c2 + 1) S_k / c3 + c1^(c2 + 1)]^(1 / (c2 + 1)) - c1,
//   S_k the running sum of unit exponential draws, while z_k < the halfspace's depth H. Each new layer
//   takes the median Vs, the density and the damping of the base layer at its mid-depth.
// Velocity (Toro 1995, the first-order autoregressive model of ln Vs by depth):
//   ln Vs_i = ln Vs_median,i + sigma Z_i,  Z_1 = e_1,  Z_i = rho_i Z_(i-1) + sqrt(1 - rho_i^2) e_i
//   rho_i = (1 - rho_d(h)) rho_t(t) + rho_d(h),  rho_t(t) = rho0 exp(-t / DELTA),
//   rho_d(h) = rho200 ((h + z0) / (200 + z0))^b for h <= 200 m, rho200 below,
//   h the average of the mid-depths of layers i-1 and i, t their difference; e standard normal.
// The halfspace is not varied. A realised Vs outside the limits (by default: above the halfspace's)
// is set to the limit it passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stackgen::suite {

// The layering's constants (Toro 1995).
inline constexpr double kToroC1 = 10.86, kToroC2 = -0.89, kToroC3 = 1.98;
// The most layers the model file's count takes (its 4 columns, 34-37).
inline constexpr std::size_t kMaxLayers = 9999;

struct VelocityModel {
  double sigma = 0, rho0 = 0, delta = 0, rho200 = 0, z0 = 0, b = 0;
};

struct NamedModel {
  std::string_view name;
  VelocityModel model;
};

// The eight published sets (sigma, rho0, DELTA m, rho200, z0 m, b).
inline constexpr NamedModel kVelocityModels[] = {
    {"geomatrix-ab", {0.46, 0.96, 13.1, 0.96, 0, 0.095}}, {"geomatrix-cd", {0.38, 0.99, 8.0, 1.00, 0, 0.160}},
    {"usgs-ab", {0.35, 0.95, 4.2, 1.00, 0, 0.138}},       {"usgs-cd", {0.36, 0.99, 3.9, 1.00, 0, 0.293}},
    {"usgs-a", {0.36, 0.95, 3.4, 0.42, 0, 0.063}},        {"usgs-b", {0.27, 0.97, 3.8, 1.00, 0, 0.293}},
    {"usgs-c", {0.31, 0.99, 3.9, 0.98, 0, 0.344}},        {"usgs-d", {0.37, 0.00, 5.0, 0.50, 0, 0.744}},
};

// "usgs-c", "custom:0.3,0.9,5,0.9,0,0.2": the model, or the text of what is wrong.
struct ModelChoice {
  VelocityModel model;
  std::string name;   // as given
  std::string error;  // "" when valid
};
ModelChoice velocity_model(std::string_view name);

// The USGS class of a Vs30 in m/s: A above 750, B 360 to 750, C 180 to below 360, D below 180.
std::string_view usgs_model_of(double vs30);

// Lambda(z) and its inverse (see above), in boundaries and metres.
double boundary_count(double z);
double boundary_depth(double s);

// The correlation of the layer with mid-depth `mid` with the one above, mid-depth `mid_above`.
double layer_correlation(const VelocityModel& m, double mid_above, double mid);

struct BaseLayer {
  double thickness = 0, vs = 0, density = 0, damping = 0;  // m, km/s, g/cm3, as written
};

struct Base {
  std::vector<BaseLayer> layers;
  double halfspace_vs = 0;  // km/s
};

struct Options {
  VelocityModel model;
  bool toro_layering = true;       // false: --layering keep
  std::optional<double> truncate;  // --truncate K
  double vs_min = 0;               // km/s; 0: none
  std::optional<double> vs_max;    // km/s; nullopt: none (the command's default: the halfspace's)
};

struct RealLayer {
  double thickness = 0, vs = 0, density = 0, damping = 0;
  std::size_t base = 0;  // the base layer it took its median and other values from (from 0)
  double z = 0;          // its normal Z_i (before sigma and the limits)
};

struct Realisation {
  std::vector<RealLayer> layers;
  std::string error;  // "" when realised
};

Realisation realise(const Base& base, const Options& options, std::uint64_t seed, std::uint64_t number);

}  // namespace stackgen::suite
