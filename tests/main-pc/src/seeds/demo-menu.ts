import type { Restaurant } from '../model/restaurant.ts';
import { category, channelRates, group, item, section, type ItemSpec } from './menu.ts';

/** Saffron Table's menu: North and South Indian, a tandoor, a veg kitchen and a bar counter. */
export function seedDemoMenu(r: Restaurant): void {
  const sections = [
    section('ks-main', 'Main kitchen'),
    section('ks-tandoor', 'Tandoor'),
    section('ks-veg', 'Veg kitchen'),
    section('ks-bar', 'Beverages counter'),
    section('ks-sweets', 'Sweets', { showOnDisplay: false }),
  ];
  const categories = [
    category('cat-starters', 'Starters', { icon: 'flame', color: '#f97316' }),
    category('cat-tandoor', 'Tandoor', { icon: 'drumstick', color: '#b45309' }),
    category('cat-veg-mains', 'Veg Main Course', { icon: 'salad', color: '#16a34a' }),
    category('cat-nonveg-mains', 'Non-Veg Main Course', { icon: 'cooking-pot', color: '#dc2626' }),
    category('cat-biryani', 'Biryani & Rice', { icon: 'soup', color: '#ca8a04' }),
    category('cat-breads', 'Breads', { icon: 'wheat', color: '#a16207' }),
    category('cat-south', 'South Indian', { icon: 'chef-hat', color: '#0d9488' }),
    category('cat-beverages', 'Beverages', { icon: 'cup-soda', color: '#2563eb', serviceChargeBp: 0 }),
    category('cat-desserts', 'Desserts', { icon: 'ice-cream-cone', color: '#db2777' }),
    category('cat-seasonal', 'Monsoon Specials', { icon: 'leaf', color: '#65a30d', isActive: false }),
  ];
  const groups = [
    group('mg-spice', 'Spice level', 1, 1, [['mod-mild', 'Mild', 0], ['mod-medium', 'Medium', 0], ['mod-hot', 'Hot', 0]]),
    group('mg-extras', 'Extras', 0, 3, [['mod-butter', 'Extra butter', 30], ['mod-cheese', 'Extra cheese', 50], ['mod-paneer', 'Extra paneer', 80], ['mod-egg', 'Add boiled egg', 25]]),
    group('mg-dips', 'Dips', 0, 2, [['mod-mint', 'Mint chutney', 0], ['mod-onion', 'Onion salad', 20], ['mod-raita', 'Boondi raita', 45]]),
    group('mg-sugar', 'Sugar', 1, 1, [['mod-sugar-normal', 'Normal sugar', 0], ['mod-sugar-less', 'Less sugar', 0], ['mod-sugar-none', 'No sugar', 0]]),
  ];
  const items: ItemSpec[] = [
    { id: 'it-samosa', name: 'Samosa (2 pcs)', categoryId: 'cat-starters', foodType: 'veg', price: 60, section: 'ks-veg', shortCode: 'SAM', image: true, rates: channelRates(60), groups: ['mg-dips'] },
    { id: 'it-paneer-tikka', name: 'Paneer Tikka', categoryId: 'cat-starters', foodType: 'veg', price: 280, section: 'ks-tandoor', shortCode: 'PT', image: true, rates: channelRates(280), typeRates: { 'pt-corporate': 260, 'pt-staff': 200 }, typeRatesNonAc: { 'pt-corporate': 240 }, groups: ['mg-spice', 'mg-dips'] },
    { id: 'it-chicken-65', name: 'Chicken 65', categoryId: 'cat-starters', foodType: 'non_veg', price: 320, section: 'ks-main', shortCode: 'C65', image: true, rates: channelRates(320), typeRates: { 'pt-corporate': 300 }, groups: ['mg-spice'] },
    { id: 'it-egg-bhurji', name: 'Egg Bhurji', categoryId: 'cat-starters', foodType: 'egg', price: 140, section: 'ks-main', shortCode: 'EB', rates: channelRates(140) },
    { id: 'it-fish-fry', name: 'Surmai Fish Fry', categoryId: 'cat-starters', foodType: 'non_veg', price: null, section: 'ks-main', shortCode: 'FF', description: 'Priced by the catch of the day.' },
    { id: 'it-chicken-tikka', name: 'Chicken Tikka', categoryId: 'cat-tandoor', foodType: 'non_veg', price: 340, section: 'ks-tandoor', shortCode: 'CT', image: true, rates: channelRates(340), variants: [{ id: 'va-tikka-half', name: 'Half', price: 340, rates: channelRates(340) }, { id: 'va-tikka-full', name: 'Full', price: 620, rates: channelRates(620) }], groups: ['mg-spice', 'mg-dips'] },
    { id: 'it-tandoori-chicken', name: 'Tandoori Chicken', categoryId: 'cat-tandoor', foodType: 'non_veg', price: 380, section: 'ks-tandoor', image: true, variants: [{ id: 'va-tc-half', name: 'Half', price: 380 }, { id: 'va-tc-full', name: 'Full', price: 680 }], groups: ['mg-dips'] },
    { id: 'it-mushroom-tikka', name: 'Mushroom Tikka', categoryId: 'cat-tandoor', foodType: 'veg', price: 260, section: 'ks-tandoor', soldOut: true, rates: channelRates(260) },
    { id: 'it-paneer-butter', name: 'Paneer Butter Masala', categoryId: 'cat-veg-mains', foodType: 'veg', price: 290, section: 'ks-veg', shortCode: 'PBM', image: true, rates: channelRates(290), typeRates: { 'pt-corporate': 270, 'pt-staff': 210 }, groups: ['mg-extras'] },
    { id: 'it-dal-makhani', name: 'Dal Makhani', categoryId: 'cat-veg-mains', foodType: 'veg', price: 240, section: 'ks-veg', shortCode: 'DM', image: true, rates: channelRates(240), groups: ['mg-extras'] },
    { id: 'it-palak-paneer', name: 'Palak Paneer', categoryId: 'cat-veg-mains', foodType: 'veg', price: 270, section: 'ks-veg', rates: channelRates(270) },
    { id: 'it-chole', name: 'Amritsari Chole', categoryId: 'cat-veg-mains', foodType: 'veg', price: 210, section: 'ks-veg', soldOut: true, rates: channelRates(210) },
    { id: 'it-butter-chicken', name: 'Butter Chicken', categoryId: 'cat-nonveg-mains', foodType: 'non_veg', price: 360, section: 'ks-main', shortCode: 'BC', image: true, rates: channelRates(360), typeRates: { 'pt-corporate': 340 }, variants: [{ id: 'va-bc-half', name: 'Half', price: 240 }, { id: 'va-bc-full', name: 'Full', price: 360 }], groups: ['mg-spice', 'mg-extras'] },
    { id: 'it-mutton-rogan', name: 'Mutton Rogan Josh', categoryId: 'cat-nonveg-mains', foodType: 'non_veg', price: 420, section: 'ks-main', image: true, rates: channelRates(420) },
    { id: 'it-egg-curry', name: 'Egg Curry', categoryId: 'cat-nonveg-mains', foodType: 'egg', price: 190, section: 'ks-main', rates: channelRates(190) },
    { id: 'it-chicken-biryani', name: 'Hyderabadi Chicken Biryani', categoryId: 'cat-biryani', foodType: 'non_veg', price: 320, section: 'ks-main', shortCode: 'CB', barcode: '8901234500017', image: true, variants: [{ id: 'va-cb-half', name: 'Half', price: 220, rates: { takeaway: 220, swiggy: 255, zomato: 255 } }, { id: 'va-cb-full', name: 'Full', price: 320, rates: { takeaway: 320, swiggy: 370, zomato: 370 } }, { id: 'va-cb-family', name: 'Family pack', price: 899, inactive: true }], groups: ['mg-dips'] },
    { id: 'it-veg-biryani', name: 'Veg Dum Biryani', categoryId: 'cat-biryani', foodType: 'veg', price: 260, section: 'ks-veg', shortCode: 'VB', image: true, rates: channelRates(260), groups: ['mg-dips'] },
    { id: 'it-egg-biryani', name: 'Egg Biryani', categoryId: 'cat-biryani', foodType: 'egg', price: 240, section: 'ks-main', image: true, rates: channelRates(240) },
    { id: 'it-jeera-rice', name: 'Jeera Rice', categoryId: 'cat-biryani', foodType: 'veg', price: 160, section: 'ks-veg', rates: channelRates(160) },
    { id: 'it-butter-naan', name: 'Butter Naan', categoryId: 'cat-breads', foodType: 'veg', price: 60, section: 'ks-tandoor', shortCode: 'BN', barcode: '8901234500024', rates: channelRates(60) },
    { id: 'it-garlic-naan', name: 'Garlic Naan', categoryId: 'cat-breads', foodType: 'veg', price: 75, section: 'ks-tandoor', shortCode: 'GN', rates: channelRates(75) },
    { id: 'it-tandoori-roti', name: 'Tandoori Roti', categoryId: 'cat-breads', foodType: 'veg', price: 30, section: 'ks-tandoor', shortCode: 'TR', rates: channelRates(30) },
    { id: 'it-masala-dosa', name: 'Masala Dosa', categoryId: 'cat-south', foodType: 'veg', price: 120, section: 'ks-veg', shortCode: 'MD', image: true, rates: channelRates(120), groups: ['mg-extras'] },
    { id: 'it-idli', name: 'Idli Sambar (3 pcs)', categoryId: 'cat-south', foodType: 'veg', price: 80, section: 'ks-veg', shortCode: 'IS', rates: channelRates(80) },
    { id: 'it-medu-vada', name: 'Medu Vada', categoryId: 'cat-south', foodType: 'veg', price: 90, section: 'ks-veg', rates: channelRates(90) },
    { id: 'it-masala-chai', name: 'Masala Chai', categoryId: 'cat-beverages', foodType: 'veg', price: 30, section: 'ks-bar', shortCode: 'CH', image: true, rates: channelRates(30), groups: ['mg-sugar'] },
    { id: 'it-filter-coffee', name: 'Filter Coffee', categoryId: 'cat-beverages', foodType: 'veg', price: 40, section: 'ks-bar', shortCode: 'FC', groups: ['mg-sugar'] },
    { id: 'it-lassi', name: 'Sweet Lassi', categoryId: 'cat-beverages', foodType: 'veg', price: 90, section: 'ks-bar', variants: [{ id: 'va-lassi-regular', name: 'Regular', price: 90 }, { id: 'va-lassi-large', name: 'Large', price: 130 }] },
    { id: 'it-lime-soda', name: 'Fresh Lime Soda', categoryId: 'cat-beverages', foodType: 'veg', price: 70, section: 'ks-bar', acUnset: true, rates: { non_ac: 70, takeaway: 70 } },
    { id: 'it-water', name: 'Mineral Water 1 L', categoryId: 'cat-beverages', foodType: 'veg', price: 20, section: 'ks-bar', barcode: '8901234500031' },
    { id: 'it-gulab-jamun', name: 'Gulab Jamun (2 pcs)', categoryId: 'cat-desserts', foodType: 'veg', price: 90, section: 'ks-sweets', shortCode: 'GJ', image: true, rates: channelRates(90) },
    { id: 'it-rasmalai', name: 'Rasmalai', categoryId: 'cat-desserts', foodType: 'veg', price: 120, section: 'ks-sweets', soldOut: true },
    { id: 'it-kulfi', name: 'Malai Kulfi', categoryId: 'cat-desserts', foodType: 'veg', price: 100, section: 'ks-sweets', rates: channelRates(100) },
    { id: 'it-mango-kulfi', name: 'Mango Kulfi', categoryId: 'cat-seasonal', foodType: 'veg', price: 130, section: 'ks-sweets', shortCode: 'MK' },
    { id: 'it-old-thali', name: 'Mini Thali (retired)', categoryId: 'cat-veg-mains', foodType: 'veg', price: 199, section: 'ks-veg', inactive: true },
  ];
  r.vegMode = { on: false, sectionId: 'ks-veg' };
  r.menu = {
    categories,
    items: items.map((given, index) => item(given, index + 1)),
    priceTypes: [
      { id: 'pt-corporate', name: 'Corporate', color: '#0ea5e9', isActive: true },
      { id: 'pt-staff', name: 'Staff meal', color: '#a855f7', isActive: true },
      { id: 'pt-wedding', name: 'Wedding party', color: '', isActive: false },
    ],
    hideUnpriced: false,
    modifierGroups: groups,
    customizations: [
      { id: 'cz-less-spicy', itemId: 'it-chicken-65', name: 'Less spicy', isActive: true },
      { id: 'cz-no-onion', itemId: 'it-masala-dosa', name: 'No onion', isActive: true },
      { id: 'cz-ghee', itemId: 'it-masala-dosa', name: 'Extra ghee', isActive: false },
      { id: 'cz-jain', itemId: 'it-paneer-butter', name: 'Jain (no onion, no garlic)', isActive: true },
      { id: 'cz-less-oil', itemId: 'it-paneer-butter', name: 'Less oil', isActive: true },
      { id: 'cz-bc-boneless', itemId: 'it-butter-chicken', name: 'Boneless', isActive: true },
      { id: 'cz-chai-strong', itemId: 'it-masala-chai', name: 'Strong', isActive: true },
    ],
    sections,
  };
}
