// SPDX-License-Identifier: GPL-2.0
/*
 * spi-record: an SPI controller with nothing on the wire. It registers bus 0
 * with one device on chip select 0 that the kernel's spidev driver binds
 * (modalias "dh2228fv", one of spidev's ids), so /dev/spidev0.0 is the real
 * spidev character device. Every transfer is written down, one text line
 * each, in debugfs (spi-record/transfers):
 *
 *   cs=0 mode=0 bits=8 hz=4000000 dc=1 rst=1 len=504 00ff...
 *
 * dc and rst are the levels of two GPIO lines at the moment of the transfer
 * (global numbers in the parameters dc_gpio and rst_gpio; -1 when not set),
 * for a panel whose D/C and RES are driven by a program over GPIO. Received
 * bytes are zeros. When the record is full, later transfers are only
 * counted (the "dropped" line at its end).
 */
#include <linux/debugfs.h>
#include <linux/fs.h>
#include <linux/gpio/consumer.h>
#include <linux/module.h>
#include <linux/mutex.h>
#include <linux/platform_device.h>
#include <linux/spi/spi.h>
#include <linux/string.h>
#include <linux/vmalloc.h>

#define RECORD_BYTES (4 << 20)
#define MAX_HZ 4000000

static int dc_gpio = -1;
module_param(dc_gpio, int, 0644);
MODULE_PARM_DESC(dc_gpio, "global GPIO number of the panel's D/C line (-1: none)");
static int rst_gpio = -1;
module_param(rst_gpio, int, 0644);
MODULE_PARM_DESC(rst_gpio, "global GPIO number of the panel's RES line (-1: none)");

static struct platform_device *record_pdev;
static struct spi_controller *record_ctlr;
static struct spi_device *record_spi;
static struct dentry *record_dir;

static DEFINE_MUTEX(record_lock);
static char *record;
static size_t record_len;
static unsigned long record_dropped;

/* The level of a GPIO line by its global number, -1 if there is none. */
static int line_level(int gpio)
{
	struct gpio_desc *desc;

	if (gpio < 0)
		return -1;
	desc = gpio_to_desc(gpio);
	if (!desc)
		return -1;
	return gpiod_get_raw_value_cansleep(desc);
}

static int record_transfer_one(struct spi_controller *ctlr, struct spi_device *spi,
			       struct spi_transfer *xfer)
{
	const u8 *tx = xfer->tx_buf;
	size_t need, i;
	int dc = line_level(dc_gpio), rst = line_level(rst_gpio);

	if (xfer->rx_buf)
		memset(xfer->rx_buf, 0, xfer->len);
	mutex_lock(&record_lock);
	/* The fields, at most 100 characters, and two a byte. */
	need = 100 + 2 * (size_t)xfer->len;
	if (record_len + need + 1 > RECORD_BYTES) {
		record_dropped++;
	} else {
		record_len += scnprintf(record + record_len, RECORD_BYTES - record_len,
					"cs=%u mode=%u bits=%u hz=%u dc=%d rst=%d len=%u ",
					spi->chip_select,
					(unsigned int)(spi->mode & (SPI_MODE_3 | SPI_CS_HIGH | SPI_LSB_FIRST)),
					xfer->bits_per_word, xfer->speed_hz, dc, rst, xfer->len);
		for (i = 0; i < xfer->len; i++)
			record_len += scnprintf(record + record_len, RECORD_BYTES - record_len,
						"%02x", tx ? tx[i] : 0);
		record[record_len++] = '\n';
	}
	mutex_unlock(&record_lock);
	return 0;
}

static ssize_t transfers_read(struct file *file, char __user *buf, size_t count, loff_t *ppos)
{
	char tail[40];
	size_t tail_len;
	ssize_t ret;

	mutex_lock(&record_lock);
	if (*ppos < record_len) {
		ret = simple_read_from_buffer(buf, count, ppos, record, record_len);
	} else {
		/* After the record, how many transfers did not fit. */
		loff_t pos = *ppos - record_len;

		tail_len = scnprintf(tail, sizeof(tail), "dropped=%lu\n", record_dropped);
		ret = simple_read_from_buffer(buf, count, &pos, tail, tail_len);
		if (ret > 0)
			*ppos += ret;
	}
	mutex_unlock(&record_lock);
	return ret;
}

/* Any write empties the record. */
static ssize_t transfers_write(struct file *file, const char __user *buf, size_t count,
			       loff_t *ppos)
{
	mutex_lock(&record_lock);
	record_len = 0;
	record_dropped = 0;
	mutex_unlock(&record_lock);
	return count;
}

static const struct file_operations transfers_fops = {
	.owner = THIS_MODULE,
	.read = transfers_read,
	.write = transfers_write,
	.llseek = default_llseek,
};

static int __init record_init(void)
{
	struct spi_board_info info = {
		.modalias = "dh2228fv",
		.max_speed_hz = MAX_HZ,
		.bus_num = 0,
		.chip_select = 0,
		.mode = SPI_MODE_0,
	};
	int ret;

	record = vmalloc(RECORD_BYTES);
	if (!record)
		return -ENOMEM;
	record_pdev = platform_device_register_simple("spi-record", -1, NULL, 0);
	if (IS_ERR(record_pdev)) {
		ret = PTR_ERR(record_pdev);
		goto free_record;
	}
	record_ctlr = spi_alloc_host(&record_pdev->dev, 0);
	if (!record_ctlr) {
		ret = -ENOMEM;
		goto unregister_pdev;
	}
	record_ctlr->bus_num = 0;
	record_ctlr->num_chipselect = 1;
	record_ctlr->mode_bits = SPI_CPOL | SPI_CPHA | SPI_CS_HIGH | SPI_LSB_FIRST;
	record_ctlr->bits_per_word_mask = SPI_BPW_MASK(8);
	record_ctlr->max_speed_hz = MAX_HZ;
	record_ctlr->transfer_one = record_transfer_one;
	/* Registered, the controller belongs to the SPI core's reference count. */
	ret = spi_register_controller(record_ctlr);
	if (ret) {
		spi_controller_put(record_ctlr);
		goto unregister_pdev;
	}
	record_spi = spi_new_device(record_ctlr, &info);
	if (!record_spi) {
		ret = -ENODEV;
		goto unregister_ctlr;
	}
	record_dir = debugfs_create_dir("spi-record", NULL);
	debugfs_create_file("transfers", 0600, record_dir, NULL, &transfers_fops);
	return 0;

unregister_ctlr:
	spi_unregister_controller(record_ctlr);
unregister_pdev:
	platform_device_unregister(record_pdev);
free_record:
	vfree(record);
	return ret;
}

static void __exit record_exit(void)
{
	debugfs_remove_recursive(record_dir);
	spi_unregister_device(record_spi);
	spi_unregister_controller(record_ctlr);
	platform_device_unregister(record_pdev);
	vfree(record);
}

module_init(record_init);
module_exit(record_exit);
MODULE_DESCRIPTION("An SPI controller that records its transfers, for spidev tests");
MODULE_LICENSE("GPL");
