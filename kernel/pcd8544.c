// SPDX-License-Identifier: GPL-2.0-only OR MIT
/*
 * DRM driver for 84 x 48 monochrome LCD panels on a Philips PCD8544
 * controller (the Nokia 5110's), on SPI.
 *
 * One plane of 84 x 48 in XRGB8888, shadow-buffered; each update is turned
 * into the panel's banks, and only the runs of bytes that differ from what
 * the display memory holds go out. fbdev emulation gives fbcon and /dev/fb0.
 *
 * The commands and the set-up order are those of the pcd8544_rpi library
 * (driver/ in this tree), from the same datasheet, so the glass shows the same.
 *
 * Copyright (c) 2027 The pcd8544_rpi developers
 */

#include <linux/backlight.h>
#include <linux/delay.h>
#include <linux/gpio/consumer.h>
#include <linux/iosys-map.h>
#include <linux/module.h>
#include <linux/property.h>
#include <linux/spi/spi.h>
#include <linux/version.h>

#include <drm/drm_atomic_helper.h>
#include <drm/drm_connector.h>
#include <drm/drm_damage_helper.h>
#include <drm/drm_drv.h>
#include <drm/drm_format_helper.h>
#include <drm/drm_fourcc.h>
#include <drm/drm_framebuffer.h>
#include <drm/drm_gem_atomic_helper.h>
#include <drm/drm_gem_framebuffer_helper.h>
#include <drm/drm_gem_shmem_helper.h>
#include <drm/drm_managed.h>
#include <drm/drm_modes.h>
#include <drm/drm_probe_helper.h>
#include <drm/drm_rect.h>
#include <drm/drm_simple_kms_helper.h>

#if LINUX_VERSION_CODE >= KERNEL_VERSION(6, 11, 0)
#include <drm/drm_fbdev_shmem.h>
#else
#include <drm/drm_fb_helper.h>
#endif

#define PCD8544_WIDTH			84
#define PCD8544_HEIGHT			48
#define PCD8544_BANKS			(PCD8544_HEIGHT / 8)
#define PCD8544_MEMORY_BYTES		(PCD8544_WIDTH * PCD8544_BANKS)
/* drm_fb_xrgb8888_to_mono() packs a row into whole bytes, first pixel in bit 0. */
#define PCD8544_MONO_PITCH		DIV_ROUND_UP(PCD8544_WIDTH, 8)

/*
 * Instructions (datasheet, "Instruction set"), sent with D/C low.
 *
 * Function set, both sets: 0 0 1 0 0 PD V H
 *   PD 1 power-down, 0 active; V 1 vertical, 0 horizontal addressing;
 *   H 1 extended, 0 basic instruction set.
 */
#define PCD8544_FUNCTION_SET		0x20
#define PCD8544_FUNCTION_SET_PD		BIT(2)
#define PCD8544_FUNCTION_SET_V		BIT(1)
#define PCD8544_FUNCTION_SET_H		BIT(0)
/* Display control, basic set: 0 0 0 0 1 D 0 E (D E: 00 blank, 10 normal, 01 all on, 11 inverse) */
#define PCD8544_DISPLAY_CONTROL		0x08
#define PCD8544_DISPLAY_CONTROL_D	BIT(2)
#define PCD8544_DISPLAY_CONTROL_E	BIT(0)
/* Set Y address of RAM, basic set: 0 1 0 0 0 Y2 Y1 Y0 (the bank, 0-5) */
#define PCD8544_SET_Y_ADDRESS		0x40
/* Set X address of RAM, basic set: 1 X6 ... X0 (the column, 0-83) */
#define PCD8544_SET_X_ADDRESS		0x80
/* Temperature control, extended set: 0 0 0 0 0 1 TC1 TC0 */
#define PCD8544_TEMPERATURE_CONTROL	0x04
#define PCD8544_TC_MAX			3
/* Bias system, extended set: 0 0 0 1 0 BS2 BS1 BS0 */
#define PCD8544_BIAS_SYSTEM		0x10
#define PCD8544_BIAS_MAX		7
/* Set Vop, extended set: 1 Vop6 ... Vop0, the operating voltage, i.e. the contrast */
#define PCD8544_SET_VOP			0x80
#define PCD8544_VOP_MAX			127

/*
 * The library's settings: Vop 45, bias 4 (BS 1 0 0, n = 3; the datasheet's
 * table pairs the 1:48 multiplex rate with n = 4, BS 0 1 1, which some
 * panels want: philips,bias = <3>) and temperature coefficient 0, which is
 * the state after reset and so is sent only when another is asked for.
 */
#define PCD8544_DEFAULT_VOP		45
#define PCD8544_DEFAULT_BIAS		4
#define PCD8544_DEFAULT_TC		0

/* The serial interface takes at most 4.0 Mbit/s. */
#define PCD8544_MAX_SPEED_HZ		4000000

/*
 * Unchanged bytes between two changed ones that are sent again to join them
 * into one run: Set Y and Set X cost two bytes, so a gap of up to two costs
 * no more than a new run.
 */
#define PCD8544_BRIDGED_GAP		2

struct pcd8544 {
	struct drm_device drm;
	struct drm_simple_display_pipe pipe;
	struct drm_connector connector;
	struct drm_display_mode mode;

	struct spi_device *spi;
	struct gpio_desc *dc;
	struct gpio_desc *reset;
	struct backlight_device *backlight;

	u32 vop;
	u32 bias;
	u32 tc;
	/* rotation = <180>: the glass shows the frame turned upside down */
	bool upside_down;

	/* between pipe enable and disable: the controller is set up and active */
	bool active;
	/* memory holds what the display memory holds (not so until a whole frame went out) */
	bool memory_known;

	u8 *mono;	/* the frame as drm_fb_xrgb8888_to_mono() gives it */
	u8 *wanted;	/* the banks the frame asks for */
	u8 *memory;	/* the banks the panel holds */
	u8 *tx;		/* commands, in memory the SPI controller may DMA from */
};

static inline struct pcd8544 *drm_to_pcd8544(struct drm_device *drm)
{
	return container_of(drm, struct pcd8544, drm);
}

/* One transfer of bytes at one D/C level: low commands, high display memory. */
static int pcd8544_write(struct pcd8544 *pcd, bool data, const u8 *bytes, size_t len)
{
	gpiod_set_value_cansleep(pcd->dc, data);
	return spi_write(pcd->spi, bytes, len);
}

static int pcd8544_commands(struct pcd8544 *pcd, const u8 *commands, size_t len)
{
	memcpy(pcd->tx, commands, len);
	return pcd8544_write(pcd, false, pcd->tx, len);
}

/*
 * The reset pulse, then the library's configuration. The datasheet asks
 * for RES low within 30 ms of power-on, for at least 100 ns; 1 ms is ample.
 */
static int pcd8544_reset_and_configure(struct pcd8544 *pcd)
{
	u8 commands[6];
	size_t n = 0;

	gpiod_set_value_cansleep(pcd->reset, 1);
	usleep_range(1000, 2000);
	gpiod_set_value_cansleep(pcd->reset, 0);
	/* The reset leaves the chip powered down with Vop 0, memory kept. */
	pcd->memory_known = false;

	/* Chip active, horizontal addressing, extended instruction set */
	commands[n++] = PCD8544_FUNCTION_SET | PCD8544_FUNCTION_SET_H;
	/* Bias system */
	commands[n++] = PCD8544_BIAS_SYSTEM | pcd->bias;
	/* Temperature coefficient, where another than the reset's 0 is wanted */
	if (pcd->tc != PCD8544_DEFAULT_TC)
		commands[n++] = PCD8544_TEMPERATURE_CONTROL | pcd->tc;
	/* Operating voltage, which sets the contrast */
	commands[n++] = PCD8544_SET_VOP | pcd->vop;
	/* Back to the basic instruction set, where the addresses live */
	commands[n++] = PCD8544_FUNCTION_SET;
	/* Normal display mode: a set memory bit is a dark pixel */
	commands[n++] = PCD8544_DISPLAY_CONTROL | PCD8544_DISPLAY_CONTROL_D;

	return pcd8544_commands(pcd, commands, n);
}

/* Power-down keeps the display memory; the glass goes blank. */
static int pcd8544_power_down(struct pcd8544 *pcd)
{
	static const u8 command = PCD8544_FUNCTION_SET | PCD8544_FUNCTION_SET_PD;

	return pcd8544_commands(pcd, &command, 1);
}

/*
 * Display memory layout: six banks of eight rows, one byte per column,
 * bit 0 on top; with horizontal addressing the address runs along a bank
 * and on into the next one.
 *
 *          column 0    column 1         column 83
 *        +-----------+-----------+ ... +-----------+
 * bank 0 | byte 0    | byte 1    |     | byte 83   |  rows 0-7 (bit 0 = row 0)
 * bank 1 | byte 84   | byte 85   |     | byte 167  |  rows 8-15
 *   ...
 * bank 5 | byte 420  | byte 421  |     | byte 503  |  rows 40-47
 *        +-----------+-----------+ ... +-----------+
 *
 * A pixel whose grey level is below half is dark on the glass.
 */
static void pcd8544_frame_to_banks(struct pcd8544 *pcd, const struct drm_rect *glass)
{
	int bank, x, row;

	for (bank = glass->y1 / 8; bank <= (glass->y2 - 1) / 8; bank++) {
		for (x = glass->x1; x < glass->x2; x++) {
			u8 byte = 0;

			for (row = 0; row < 8; row++) {
				int fx = x, fy = bank * 8 + row;
				bool bright;

				if (pcd->upside_down) {
					fx = PCD8544_WIDTH - 1 - fx;
					fy = PCD8544_HEIGHT - 1 - fy;
				}
				bright = pcd->mono[fy * PCD8544_MONO_PITCH + fx / 8] & BIT(fx % 8);
				if (!bright)
					byte |= BIT(row);
			}
			pcd->wanted[bank * PCD8544_WIDTH + x] = byte;
		}
	}
}

static bool pcd8544_in_rect(const struct drm_rect *glass, unsigned int address)
{
	unsigned int bank = address / PCD8544_WIDTH, x = address % PCD8544_WIDTH;

	return bank >= glass->y1 / 8 && bank <= (glass->y2 - 1) / 8 && x >= glass->x1 &&
	       x < glass->x2;
}

/*
 * Sends what the glass rectangle needs: the whole memory (Set Y 0, Set X 0,
 * the 504 bytes) while its content is not known, else each run of changed
 * bytes inside the rectangle with its own Set Y and Set X.
 */
static int pcd8544_send_changes(struct pcd8544 *pcd, const struct drm_rect *glass)
{
	unsigned int i = 0, end, j;
	int ret;

	if (!pcd->memory_known) {
		static const u8 home[] = { PCD8544_SET_Y_ADDRESS | 0, PCD8544_SET_X_ADDRESS | 0 };

		memcpy(pcd->memory, pcd->wanted, PCD8544_MEMORY_BYTES);
		ret = pcd8544_commands(pcd, home, sizeof(home));
		if (!ret)
			ret = pcd8544_write(pcd, true, pcd->memory, PCD8544_MEMORY_BYTES);
		pcd->memory_known = !ret;
		return ret;
	}

	while (i < PCD8544_MEMORY_BYTES) {
		u8 address[2];

		if (!pcd8544_in_rect(glass, i) || pcd->wanted[i] == pcd->memory[i]) {
			i++;
			continue;
		}
		end = i + 1;
		for (j = end; j < PCD8544_MEMORY_BYTES && j - end <= PCD8544_BRIDGED_GAP; j++) {
			if (pcd8544_in_rect(glass, j) && pcd->wanted[j] != pcd->memory[j])
				end = j + 1;
		}
		memcpy(&pcd->memory[i], &pcd->wanted[i], end - i);
		address[0] = PCD8544_SET_Y_ADDRESS | (i / PCD8544_WIDTH);
		address[1] = PCD8544_SET_X_ADDRESS | (i % PCD8544_WIDTH);
		ret = pcd8544_commands(pcd, address, sizeof(address));
		if (!ret)
			ret = pcd8544_write(pcd, true, &pcd->memory[i], end - i);
		if (ret) {
			pcd->memory_known = false;
			return ret;
		}
		i = end;
	}
	return 0;
}

static void pcd8544_flush(struct pcd8544 *pcd, struct drm_framebuffer *fb,
			  const struct iosys_map *vmap, const struct drm_rect *damage)
{
	struct drm_rect frame = DRM_RECT_INIT(0, 0, PCD8544_WIDTH, PCD8544_HEIGHT);
	struct drm_rect glass = *damage;
	struct iosys_map dst;
	int ret;
#if LINUX_VERSION_CODE >= KERNEL_VERSION(6, 8, 0)
	struct drm_format_conv_state conv = DRM_FORMAT_CONV_STATE_INIT;
#endif

	if (!drm_rect_intersect(&glass, &frame))
		return;
	if (pcd->upside_down) {
		struct drm_rect turned = DRM_RECT_INIT(PCD8544_WIDTH - glass.x2,
						       PCD8544_HEIGHT - glass.y2,
						       drm_rect_width(&glass),
						       drm_rect_height(&glass));

		glass = turned;
	}

	/* The whole frame is converted: at 84 x 48 that costs less than tracking clips. */
	ret = drm_gem_fb_begin_cpu_access(fb, DMA_FROM_DEVICE);
	if (ret)
		return;
	iosys_map_set_vaddr(&dst, pcd->mono);
#if LINUX_VERSION_CODE >= KERNEL_VERSION(6, 8, 0)
	drm_fb_xrgb8888_to_mono(&dst, NULL, vmap, fb, &frame, &conv);
	drm_format_conv_state_release(&conv);
#else
	drm_fb_xrgb8888_to_mono(&dst, NULL, vmap, fb, &frame);
#endif
	drm_gem_fb_end_cpu_access(fb, DMA_FROM_DEVICE);

	pcd8544_frame_to_banks(pcd, &glass);
	ret = pcd8544_send_changes(pcd, &glass);
	if (ret)
		drm_err_once(&pcd->drm, "sending the frame failed: %d\n", ret);
}

static void pcd8544_pipe_enable(struct drm_simple_display_pipe *pipe,
				struct drm_crtc_state *crtc_state,
				struct drm_plane_state *plane_state)
{
	struct pcd8544 *pcd = drm_to_pcd8544(pipe->crtc.dev);
	struct drm_shadow_plane_state *shadow = to_drm_shadow_plane_state(plane_state);
	struct drm_rect frame = DRM_RECT_INIT(0, 0, PCD8544_WIDTH, PCD8544_HEIGHT);
	int idx, ret;

	if (!drm_dev_enter(&pcd->drm, &idx))
		return;

	ret = pcd8544_reset_and_configure(pcd);
	if (ret) {
		drm_err(&pcd->drm, "setting up the controller failed: %d\n", ret);
		goto out_exit;
	}
	pcd->active = true;
	if (plane_state->fb)
		pcd8544_flush(pcd, plane_state->fb, &shadow->data[0], &frame);
	backlight_enable(pcd->backlight);
out_exit:
	drm_dev_exit(idx);
}

/*
 * Not under drm_dev_enter(): this is how the panel is powered down when the
 * driver is unbound or unloaded (drm_atomic_helper_shutdown() after
 * drm_dev_unplug()); the SPI controller is still there then.
 */
static void pcd8544_pipe_disable(struct drm_simple_display_pipe *pipe)
{
	struct pcd8544 *pcd = drm_to_pcd8544(pipe->crtc.dev);

	if (!pcd->active)
		return;
	backlight_disable(pcd->backlight);
	pcd8544_power_down(pcd);
	pcd->active = false;
}

static void pcd8544_pipe_update(struct drm_simple_display_pipe *pipe,
				struct drm_plane_state *old_state)
{
	struct pcd8544 *pcd = drm_to_pcd8544(pipe->crtc.dev);
	struct drm_plane_state *state = pipe->plane.state;
	struct drm_shadow_plane_state *shadow = to_drm_shadow_plane_state(state);
	struct drm_rect damage;
	int idx;

	/* The first frame goes out from pipe_enable, once the controller is set up. */
	if (!pcd->active || !state->fb)
		return;
	if (!drm_dev_enter(&pcd->drm, &idx))
		return;
	if (drm_atomic_helper_damage_merged(old_state, state, &damage))
		pcd8544_flush(pcd, state->fb, &shadow->data[0], &damage);
	drm_dev_exit(idx);
}

static const struct drm_simple_display_pipe_funcs pcd8544_pipe_funcs = {
	.enable = pcd8544_pipe_enable,
	.disable = pcd8544_pipe_disable,
	.update = pcd8544_pipe_update,
	DRM_GEM_SIMPLE_DISPLAY_PIPE_SHADOW_PLANE_FUNCS,
};

static int pcd8544_connector_get_modes(struct drm_connector *connector)
{
	struct pcd8544 *pcd = drm_to_pcd8544(connector->dev);

	return drm_connector_helper_get_modes_fixed(connector, &pcd->mode);
}

static const struct drm_connector_helper_funcs pcd8544_connector_helper_funcs = {
	.get_modes = pcd8544_connector_get_modes,
};

static const struct drm_connector_funcs pcd8544_connector_funcs = {
	.reset = drm_atomic_helper_connector_reset,
	.fill_modes = drm_helper_probe_single_connector_modes,
	.destroy = drm_connector_cleanup,
	.atomic_duplicate_state = drm_atomic_helper_connector_duplicate_state,
	.atomic_destroy_state = drm_atomic_helper_connector_destroy_state,
};

static const struct drm_mode_config_funcs pcd8544_mode_config_funcs = {
	.fb_create = drm_gem_fb_create_with_dirty,
	.atomic_check = drm_atomic_helper_check,
	.atomic_commit = drm_atomic_helper_commit,
};

static const u32 pcd8544_formats[] = {
	DRM_FORMAT_XRGB8888,
};

DEFINE_DRM_GEM_FOPS(pcd8544_fops);

static const struct drm_driver pcd8544_drm_driver = {
	.driver_features = DRIVER_GEM | DRIVER_MODESET | DRIVER_ATOMIC,
	.fops = &pcd8544_fops,
	DRM_GEM_SHMEM_DRIVER_OPS,
	.name = "pcd8544",
	.desc = "Philips PCD8544 84x48 LCD",
#if LINUX_VERSION_CODE < KERNEL_VERSION(6, 14, 0)
	.date = "20270102",
#endif
	.major = 1,
	.minor = 0,
};

/* A controller setting from the device tree: DEFAULT where it is not given. */
static int pcd8544_read_setting(struct device *dev, const char *name, u32 def, u32 max, u32 *value)
{
	*value = def;
	device_property_read_u32(dev, name, value);
	if (*value > max)
		return dev_err_probe(dev, -EINVAL, "%s = <%u> is out of range (0-%u)\n", name,
				     *value, max);
	return 0;
}

static int pcd8544_probe(struct spi_device *spi)
{
	struct device *dev = &spi->dev;
	struct pcd8544 *pcd;
	struct drm_device *drm;
	u32 rotation = 0, width_mm = 0, height_mm = 0;
	int ret;

	pcd = devm_drm_dev_alloc(dev, &pcd8544_drm_driver, struct pcd8544, drm);
	if (IS_ERR(pcd))
		return PTR_ERR(pcd);
	drm = &pcd->drm;
	pcd->spi = spi;

	pcd->dc = devm_gpiod_get(dev, "dc", GPIOD_OUT_LOW);
	if (IS_ERR(pcd->dc))
		return dev_err_probe(dev, PTR_ERR(pcd->dc), "cannot get the D/C line (dc-gpios)\n");
	/* Held in reset until the pipe is first enabled. */
	pcd->reset = devm_gpiod_get(dev, "reset", GPIOD_OUT_HIGH);
	if (IS_ERR(pcd->reset))
		return dev_err_probe(dev, PTR_ERR(pcd->reset),
				     "cannot get the reset line (reset-gpios)\n");
	pcd->backlight = devm_of_find_backlight(dev);
	if (IS_ERR(pcd->backlight))
		return dev_err_probe(dev, PTR_ERR(pcd->backlight), "cannot get the backlight\n");

	ret = pcd8544_read_setting(dev, "philips,vop", PCD8544_DEFAULT_VOP, PCD8544_VOP_MAX,
				   &pcd->vop);
	if (!ret)
		ret = pcd8544_read_setting(dev, "philips,bias", PCD8544_DEFAULT_BIAS,
					   PCD8544_BIAS_MAX, &pcd->bias);
	if (!ret)
		ret = pcd8544_read_setting(dev, "philips,temperature-coefficient",
					   PCD8544_DEFAULT_TC, PCD8544_TC_MAX, &pcd->tc);
	if (ret)
		return ret;
	device_property_read_u32(dev, "rotation", &rotation);
	if (rotation != 0 && rotation != 180)
		return dev_err_probe(dev, -EINVAL,
				     "rotation = <%u>: only 0 and 180 are supported\n", rotation);
	pcd->upside_down = rotation == 180;
	device_property_read_u32(dev, "width-mm", &width_mm);
	device_property_read_u32(dev, "height-mm", &height_mm);

	if (!spi->max_speed_hz || spi->max_speed_hz > PCD8544_MAX_SPEED_HZ) {
		if (spi->max_speed_hz)
			dev_info(dev, "spi-max-frequency %u Hz is above the controller's %u Hz: using %u Hz\n",
				 spi->max_speed_hz, PCD8544_MAX_SPEED_HZ, PCD8544_MAX_SPEED_HZ);
		spi->max_speed_hz = PCD8544_MAX_SPEED_HZ;
	}
	/* SDIN is sampled on the rising edge of SCLK, which idles low: mode 0. */
	spi->mode &= ~(SPI_CPOL | SPI_CPHA);
	spi->bits_per_word = 8;
	ret = spi_setup(spi);
	if (ret)
		return dev_err_probe(dev, ret, "SPI setup (mode 0, 8 bits, %u Hz) failed\n",
				     spi->max_speed_hz);

	pcd->mono = drmm_kzalloc(drm, PCD8544_MONO_PITCH * PCD8544_HEIGHT, GFP_KERNEL);
	pcd->wanted = drmm_kzalloc(drm, PCD8544_MEMORY_BYTES, GFP_KERNEL);
	pcd->memory = drmm_kzalloc(drm, PCD8544_MEMORY_BYTES, GFP_KERNEL);
	pcd->tx = drmm_kzalloc(drm, 8, GFP_KERNEL);
	if (!pcd->mono || !pcd->wanted || !pcd->memory || !pcd->tx)
		return -ENOMEM;

	ret = drmm_mode_config_init(drm);
	if (ret)
		return ret;
	drm->mode_config.min_width = PCD8544_WIDTH;
	drm->mode_config.max_width = PCD8544_WIDTH;
	drm->mode_config.min_height = PCD8544_HEIGHT;
	drm->mode_config.max_height = PCD8544_HEIGHT;
	drm->mode_config.preferred_depth = 24;
	drm->mode_config.funcs = &pcd8544_mode_config_funcs;

	pcd->mode = (struct drm_display_mode){
		DRM_SIMPLE_MODE(PCD8544_WIDTH, PCD8544_HEIGHT, width_mm, height_mm)
	};
	drm_connector_helper_add(&pcd->connector, &pcd8544_connector_helper_funcs);
	ret = drm_connector_init(drm, &pcd->connector, &pcd8544_connector_funcs,
				 DRM_MODE_CONNECTOR_SPI);
	if (ret)
		return ret;

	ret = drm_simple_display_pipe_init(drm, &pcd->pipe, &pcd8544_pipe_funcs, pcd8544_formats,
					   ARRAY_SIZE(pcd8544_formats), NULL, &pcd->connector);
	if (ret)
		return ret;
	drm_plane_enable_fb_damage_clips(&pcd->pipe.plane);

	drm_mode_config_reset(drm);

	ret = drm_dev_register(drm, 0);
	if (ret)
		return ret;
	spi_set_drvdata(spi, drm);

#if LINUX_VERSION_CODE >= KERNEL_VERSION(6, 11, 0)
	drm_fbdev_shmem_setup(drm, 32);
#else
	drm_fbdev_generic_setup(drm, 32);
#endif
	return 0;
}

static void pcd8544_remove(struct spi_device *spi)
{
	struct drm_device *drm = spi_get_drvdata(spi);

	drm_dev_unplug(drm);
	drm_atomic_helper_shutdown(drm);
}

static void pcd8544_shutdown(struct spi_device *spi)
{
	drm_atomic_helper_shutdown(spi_get_drvdata(spi));
}

static const struct of_device_id pcd8544_of_match[] = {
	{ .compatible = "philips,pcd8544" },
	{ }
};
MODULE_DEVICE_TABLE(of, pcd8544_of_match);

static const struct spi_device_id pcd8544_spi_id[] = {
	{ "pcd8544", 0 },
	{ }
};
MODULE_DEVICE_TABLE(spi, pcd8544_spi_id);

static struct spi_driver pcd8544_spi_driver = {
	.driver = {
		.name = "pcd8544",
		.of_match_table = pcd8544_of_match,
	},
	.id_table = pcd8544_spi_id,
	.probe = pcd8544_probe,
	.remove = pcd8544_remove,
	.shutdown = pcd8544_shutdown,
};
module_spi_driver(pcd8544_spi_driver);

MODULE_DESCRIPTION("DRM driver for PCD8544 84x48 monochrome LCD panels");
MODULE_AUTHOR("The pcd8544_rpi developers");
MODULE_LICENSE("Dual MIT/GPL");
