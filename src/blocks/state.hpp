#pragma once
// The run's whole shared state: every shared block, the saved local state of the routine families,
// and the log unit. A fresh State is a fresh run; the driver creates one, tests create their own.

#include "blocks/blocks_config.hpp"
#include "blocks/blocks_nested.hpp"
#include "blocks/saved.hpp"
#include "fortio/fortio.hpp"

namespace velkar {

struct State : velkar_c,
               velkar_i1,
               velkar_i2,
               velkar_l,
               velkar_r,
               locfil,
               lscvar_c,
               lscvar_l,
               lscmod,
               vkrvar_c,
               sndvar_l,
               sndvar_c,
               zebmap_block,
               zeb_ge2_block,
               grdctr,
               czebvgd,
               tparam,
               date_lspinp,
               gloglf_log,
               znparams,
               cf_file_creati,
               cf_file_creatc,
               cf_file_creatr,
               out2nc_d,
               for2nc_loc,
               for2cdf_var,
               for2nc_var,
               aws_nc_int,
               aws_nc_rea,
               aws_nc_ch6,
               aws_nc_ch8,
               vkrvar_r,
               vkrvar_i,
               vkrvar_l,
               lscvar_r,
               lsc_extent,
               intvar_r,
               intnrg2_i,
               sndvar_i,
               sndvar_r,
               desvar_i,
               desvar_r,
               wgevar_r {
    OutUnit out; // the log: standard output

    // Each routine family's saved state, declared in its folder and reached as st.saved.get<T>().
    SavedState saved;
};

} // namespace velkar
