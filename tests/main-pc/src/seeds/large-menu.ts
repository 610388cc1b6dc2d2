import type { FoodType } from '../../../../web/src/api/contract/index.ts';
import type { Restaurant } from '../model/restaurant.ts';
import { seedDemoMenu } from './demo-menu.ts';
import { category, channelRates, item, type ItemSpec } from './menu.ts';
import { seeded } from './random.ts';

const DISHES: [string, FoodType][] = [
  ['Paneer Tikka', 'veg'], ['Chicken Tikka', 'non_veg'], ['Aloo Gobi', 'veg'], ['Mutton Keema', 'non_veg'], ['Egg Masala', 'egg'],
  ['Veg Kolhapuri', 'veg'], ['Fish Curry', 'non_veg'], ['Malai Kofta', 'veg'], ['Prawn Masala', 'non_veg'], ['Egg Roll', 'egg'],
  ['Kadai Paneer', 'veg'], ['Chicken Chettinad', 'non_veg'], ['Bhindi Masala', 'veg'], ['Mutton Biryani', 'non_veg'], ['Mushroom Masala', 'veg'],
  ['Rajma Chawal', 'veg'], ['Chicken Korma', 'non_veg'], ['Baingan Bharta', 'veg'], ['Egg Fried Rice', 'egg'], ['Veg Pulao', 'veg'],
];
const STYLES = ['Classic', 'Home-style', 'Punjabi', 'Mughlai', 'Chettinad', 'Goan', 'Awadhi', 'Kerala', 'Tandoori', 'Hyderabadi', 'Bengali', 'Rajasthani', 'Malvani', 'Andhra', 'Kashmiri', 'Lucknowi', 'Amritsari', 'Mangalorean', 'Kolkata', 'Bombay'];

/** The large restaurant's menu: the demo's groups, sections and rates with 400 items in 20 categories. */
export function seedLargeMenu(r: Restaurant): void {
  seedDemoMenu(r);
  const rand = seeded(400);
  const sections = ['ks-main', 'ks-tandoor', 'ks-veg', 'ks-bar'];
  const categories = STYLES.map((style, c) => category(`cat-${c + 1}`, `${style} Kitchen`, { color: `hsl(${(c * 37) % 360} 65% 45%)`, isActive: c !== 19 }));
  const items: ItemSpec[] = [];
  for (let c = 0; c < categories.length; c += 1) {
    for (let i = 0; i < 20; i += 1) {
      const [dish, foodType] = DISHES[i];
      const n = c * 20 + i + 1;
      const price = rand.int(6, 90) * 5;
      const given: ItemSpec = {
        id: `it-${n}`,
        name: `${STYLES[c]} ${dish}`,
        categoryId: categories[c].id,
        foodType,
        price,
        section: foodType === 'veg' ? 'ks-veg' : rand.pick(sections),
        shortCode: `L${n}`,
        image: n % 5 === 0,
        soldOut: n % 29 === 0,
        rates: channelRates(price),
      };
      if (n % 3 === 0) {
        given.variants = [
          { id: `va-${n}-half`, name: 'Half', price: Math.round(price * 0.6) },
          { id: `va-${n}-full`, name: 'Full', price },
        ];
      }
      if (n % 4 === 0) given.groups = foodType === 'veg' ? ['mg-extras', 'mg-dips'] : ['mg-spice', 'mg-dips'];
      if (n % 7 === 0) given.typeRates = { 'pt-corporate': Math.round(price * 0.9) };
      items.push(given);
    }
  }
  r.menu.categories = categories;
  r.menu.items = items.map((given, index) => item(given, index + 1));
  r.menu.customizations = [];
}
